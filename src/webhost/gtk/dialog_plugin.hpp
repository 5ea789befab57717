// The dialog plug-in: native open, save, message, ask and confirm dialogs.
//
// Registers "plugin:dialog|open", "save", "message", "ask" and "confirm"
// (arguments and answer shapes in core/dialog_request.hpp). Every dialog is
// shown without blocking the main loop and answers the call from its
// "response" signal: open a path, an array of paths (multiple) or null when
// cancelled; save a path or null; message null; ask and confirm true only for
// the affirmative button (closing the dialog answers false). A dialog is
// modal to the calling window when window_for_label finds it (nullptr: no
// parent). A dialog that goes away without a response (its parent window was
// destroyed) answers as if cancelled.
//
// In the test build, OVD_TEST_DIALOG_ANSWERS replaces every dialog with a
// preset answer (core/dialog_presets.hpp) after the arguments are read.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "webhost/core/router.hpp"

namespace ovd::webhost {

// Main thread. window_for_label is called on the main thread at each call
// with the caller's window label.
void register_dialog_plugin(Router& router, std::function<GtkWindow*(const std::string& label)> window_for_label);

// JavaScript for every page, run at document start before the page's own
// code: window.alert(text) shows a native message box through
// "plugin:dialog|message" and returns at once without waiting for it;
// window.confirm(text) returns a Promise that resolves to the user's answer
// through "plugin:dialog|confirm" (false when the call fails). Pages without
// the "ipc" message handler keep their own alert and confirm.
std::string dialog_start_script();

}  // namespace ovd::webhost
