// The application context: the one fixed record the host is built from.
//
// Identity, version, the configured main window, the content security
// policy, build and package settings, the SQL plug-in's preload list, the
// default window icon, the embedded assets and the resolved capability.
// Built once before the event loop exists (create_app_context), read-only
// afterwards. Nothing in it comes from a file, the environment or the
// command line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "webhost/core/assets.hpp"
#include "webhost/core/capability.hpp"

namespace ovd {

inline constexpr const char* kProductName = "Orva Vendrel";
inline constexpr const char* kVersion = "1.53.109";
inline constexpr const char* kPackageName = "orva-vendrel";
inline constexpr const char* kDescription = "Orva Vendrel \u2014 LLM traffic control through TRELM";

// One window definition. Sizes are logical pixels; nullopt means "unset"
// (the window system's behaviour applies).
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

struct PackageInfo {
  std::string name;
  std::string version;
  std::string authors;
  std::string description;
  std::string package_name;
};

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;  // the maker's domain reversed + "vendrel"
  std::vector<WindowConfig> windows;  // only "main"
  std::string csp;  // the policy without the script hashes (added per HTML response)
  std::string dev_url;  // development server, build only
  std::string frontend_dist;  // "../dist", build only
  std::vector<std::string> bundle_icons;
  std::string plugin_config_json;  // {"sql":{"preload":["sqlite:ovd.db"]}}
  std::vector<std::string> sql_preload;
  const webhost::AssetTable* assets = nullptr;
  std::array<std::uint8_t, 32 * 32 * 4> default_icon_rgba{};
  PackageInfo package;
  webhost::Capability capability;
};

// The content security policy: nine directives in a fixed order, with the
// configured origins.
std::string build_csp();

// The definition of the quick-chat window (made at run time by the toggle).
WindowConfig quickchat_window_config();

// The capability "app-capability" resolved to its table (111 commands, each
// for "main" and "quickchat").
webhost::Capability app_capability();

// The 32 x 32 RGBA default window icon: a white initial on cyan.
std::array<std::uint8_t, 32 * 32 * 4> default_window_icon();

AppContext create_app_context(const webhost::AssetTable& assets);

}  // namespace ovd
