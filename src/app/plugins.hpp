// The plug-ins and desktop furniture of the program, on the GTK host layer:
// the SQL plug-in's preload, the start scripts of the shell and dialog
// plug-ins, the global shortcut and the tray icon.
//
// Main thread only.
#pragma once

#include <string>

#include "base/result.hpp"
#include "lib/app_context.hpp"
#include "webhost/core/sql_plugin.hpp"
#include "webhost/gtk/application.hpp"
#include "webhost/gtk/global_shortcut.hpp"

namespace ovd::app {

// Registers the plug-ins with the builder in the order SQL, shell, global
// shortcut, dialog; each is set up when the application is built (the SQL
// plug-in opens ctx.sql_preload in the configuration folder then). When a
// database cannot be opened, a native error box says so in the stored
// interface language and the build fails with the plug-in's error text.
void register_plugins(webhost::Builder& builder, const AppContext& ctx);

// The SQL plug-in, once the application is built.
webhost::SqlPlugin& sql_plugin();

// The GTK dialogs, modal to the calling window.
void register_gtk_dialogs(webhost::Application& app, webhost::Router& router);

// Builds the one tray icon with its id and tooltip.
Result<void> create_tray_icon(const std::string& id, const std::string& tooltip);
// Sets the tooltip of the tray icon; success without effect when there is none.
Result<void> set_tray_tooltip(const std::string& text);

// Binds an accelerator ("<Alt>l") through the global-shortcut plug-in; the
// handler gets every press and release the plug-in reports, with the key
// event's X server time. False when the key cannot be grabbed (another
// program holds it).
bool bind_global_shortcut(const std::string& accelerator, webhost::GlobalShortcut::Handler handler);

}  // namespace ovd::app
