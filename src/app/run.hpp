// The program's run sequence (plug-ins, command handler, start-up hook,
// configuration, event loop), its start-up hook and the quick-chat toggle.
#pragma once

#include <cstdint>

#include "base/result.hpp"
#include "webhost/gtk/application.hpp"
#include "webhost/gtk/global_shortcut.hpp"

namespace ovd::app {

// Main thread, once. Returns the process exit status when the event loop
// ends (the last window closed); a fatal error ends the process with 101.
int run(int argc, char** argv);

// The start-up hook: the tray icon "main-tray" and Alt+L. Fails only when
// the tray icon cannot be built; Alt+L held elsewhere is a warning on stderr.
Result<void> setup_app(webhost::Application& app);

// Alt+L: toggles the quick-chat window on a press; a release does nothing.
void quickchat_shortcut_handler(webhost::Application& app, const webhost::GlobalShortcut::Event& event);

// Hides a visible quick-chat window, shows and focuses a hidden one, and
// creates it when there is none, shown and focused. event_time is the X
// server time of the key press it answers, which the window manager needs
// to give the shown window the keyboard focus. Never closes the window;
// reports nothing.
void toggle_quickchat_window(webhost::Application& app, std::uint32_t event_time);

}  // namespace ovd::app
