// System-wide keyboard shortcuts through keybinder-3.0 (X11 key grabs).
//
// keybinder works only on the X11 GDK backend (the program forces it before
// gtk_init); on any other display bind() fails. keybinder reports presses
// only, so every handler is called with pressed == true, once per press the
// X server reports (key repeat included).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ovd::webhost {

class GlobalShortcut {
 public:
  // One report of a shortcut: whether its keys went down, and the X server
  // time of that key event. A window shown in answer passes the time to the
  // window manager, whose focus-stealing prevention gives the keyboard focus
  // only to a window shown for the user's latest input.
  struct Event {
    bool pressed = true;
    std::uint32_t time = 0;
  };
  using Handler = std::function<void(const Event& event)>;

  // Main thread, after gtk_init. Initialises keybinder once per process.
  // Meant to exist once per process: unbinding releases an accelerator for
  // every handler bound to it.
  static std::unique_ptr<GlobalShortcut> create();
  ~GlobalShortcut();
  GlobalShortcut(const GlobalShortcut&) = delete;
  GlobalShortcut& operator=(const GlobalShortcut&) = delete;

  // Main thread. accelerator is either "Modifier+...+Key" ("Alt+L",
  // "Ctrl+Shift+F1"; modifiers Alt, Ctrl or Control, Shift, Super; case does
  // not matter) or GTK's own form ("<Alt>l"). False when the text is not a
  // shortcut, the display is not X11, or the X server refused the grab
  // (another program holds the keys); nothing is bound then. Handlers run on
  // the main thread while its loop iterates.
  bool bind(const std::string& accelerator, Handler handler);

  // Main thread. Releases every accelerator this object bound.
  void unbind_all();

 private:
  GlobalShortcut() = default;
  std::vector<std::string> bound_;  // keybinder key strings
};

// Pure. The GTK accelerator text for accelerator ("Alt+L" gives "<Alt>l"),
// or an empty string when a modifier is unknown or the key is missing.
// Text already in GTK's form ("<...>") is returned unchanged.
std::string gtk_accelerator_text(const std::string& accelerator);

}  // namespace ovd::webhost
