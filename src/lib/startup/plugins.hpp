// The plug-ins and desktop furniture of the program, wired to the host
// layer: SQL, shell, global shortcut and dialog plug-ins, and the tray icon.
//
// Main thread only.
#pragma once

#include <functional>
#include <string>

#include "lib/result.hpp"
#include "webhost/gtk/application.hpp"

namespace ovd::startup {

// Registers the plug-ins with the builder in the order SQL, shell, global
// shortcut, dialog (each is set up when the application is built).
void register_plugins(webhost::Builder& builder);

// Builds the one tray icon with its id and tooltip.
Result<void> create_tray_icon(const std::string& id, const std::string& tooltip);
// Sets the tooltip of the tray icon; success without effect when there is none.
Result<void> set_tray_tooltip(const std::string& text);

// Binds an accelerator ("<Alt>l") through the global-shortcut plug-in; the
// handler gets every press (true) and release (false). False when the key
// cannot be grabbed (another program holds it).
bool bind_global_shortcut(const std::string& accelerator, std::function<void(bool pressed)> handler);

}  // namespace ovd::startup
