// The program's run sequence (plug-ins, command handler, start-up hook,
// configuration, event loop), its start-up hook and the quick-chat toggle.
#pragma once

#include "base/result.hpp"
#include "webhost/gtk/application.hpp"

namespace ovd::app {

// Main thread, once. Returns the process exit status when the event loop
// ends (the last window closed); a fatal error ends the process with 101.
int run(int argc, char** argv);

// The start-up hook: the tray icon "main-tray" and Alt+L. Fails only when
// the tray icon cannot be built; Alt+L held elsewhere is a warning on stderr.
Result<void> setup_app(webhost::Application& app);

// Alt+L: toggles the quick-chat window on a press; a release does nothing.
void quickchat_shortcut_handler(webhost::Application& app, bool pressed);

// Hides a visible quick-chat window, shows and focuses a hidden one, and
// creates it when there is none. Never closes it; reports nothing.
void toggle_quickchat_window(webhost::Application& app);

}  // namespace ovd::app
