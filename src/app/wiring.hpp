// The program's wiring, shared by the program and the headless harness: one
// router that serves what the capability grants (the SQL plug-in, the
// framework's event and app commands, shell open, the dialogs) and hands the
// program's own 32 commands to the command table.
#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "lib/app_context.hpp"
#include "lib/app_handle.hpp"
#include "webhost/core/router.hpp"
#include "webhost/core/sql_plugin.hpp"

namespace ovd::app {

// What the program and the harness plug in differently.
struct HostParts {
  webhost::SqlPlugin& sql;
  AppHandle& app;
  // Registers the five dialog commands: the GTK dialogs of the program, the
  // preset answers of the harness.
  std::function<void(webhost::Router&)> register_dialogs;
};

// Main thread, once, before the first call. The router must have been made
// with the context's origin; sql, app and what register_dialogs registers
// must outlive it.
void wire_router(webhost::Router& router, const AppContext& ctx, const HostParts& parts);

// The plugin: commands that the capability grants and that the program
// deliberately leaves unserved (a call fails with the router's "not found"
// text): framework groups the page never uses, kept in the capability as it
// is specified. Sorted.
std::span<const std::string_view> unserved_commands();

}  // namespace ovd::app
