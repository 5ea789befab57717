// One window definition: what the application creates a window from, at
// start (the configured windows) or later (a window command, the program's
// own code). Sizes are logical pixels; nullopt means "unset" (the window
// system's behaviour applies).
#pragma once

#include <optional>
#include <string>

namespace ovd::webhost {

struct WindowConfig {
  std::string label;
  bool create = true;
  std::string url;  // app-relative: "index.html", "/quickchat"
  std::string title;
  double width = 800, height = 600;
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<double> x, y;
  bool center = false;
  bool maximized = false;
  bool decorations = true;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool visible = true, focus = true, focusable = true;
  bool fullscreen = false, transparent = false;
  bool always_on_top = false, always_on_bottom = false, visible_on_all_workspaces = false;
  bool skip_taskbar = false, content_protected = false;
  bool shadow = true;
  bool drag_drop_enabled = true;
  bool zoom_hotkeys_enabled = false;
};

}  // namespace ovd::webhost
