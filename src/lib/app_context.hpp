// The application context: the one fixed record the program hands to the
// web-view host layer.
//
// Identity and version, the application's origin, the configured main
// window, the content security policy, the SQL plug-in's preload list, the
// default window icon, the embedded assets and the resolved capability.
// Built once before the event loop exists (create_app_context), read-only
// afterwards. Nothing in it comes from a file, the environment or the
// command line: every value is a constant of the build.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "webhost/core/assets.hpp"
#include "webhost/core/capability.hpp"
#include "webhost/core/window_config.hpp"

namespace ovd {

inline constexpr const char* kProductName = "Orva Vendrel";
// The custom scheme of the application's origin: the page is served as
// ovd://localhost/…, which is what "'self'" in the policy and the page's web
// storage are keyed by.
inline constexpr const char* kAppScheme = "ovd";

struct AppContext {
  std::string product_name;
  std::string version;                         // the project's one version (build::kVersion)
  std::string identifier;                      // the maker's domain reversed + "vendrel"; names the per-user folders
  std::string scheme;                          // kAppScheme
  std::vector<webhost::WindowConfig> windows;  // only "main"
  std::string csp;                             // the policy without the script hashes (added per HTML response)
  std::vector<std::string> sql_preload;        // opened by the SQL plug-in before the loop runs
  const webhost::AssetTable* assets = nullptr;
  std::array<std::uint8_t, 32 * 32 * 4> default_icon_rgba{};
  webhost::Capability capability;
};

// The content security policy: nine directives in a fixed order, with the
// configured origins, then three more: the page has no frames (frame-src and
// child-src 'none'), and its workers, which child-src would otherwise also
// refuse, come from its own assets (worker-src 'self').
std::string build_csp();

// The definition of the quick-chat window (made at run time by the toggle).
webhost::WindowConfig quickchat_window_config();

// The capability "app-capability" resolved to its table (111 commands, each
// for "main" and "quickchat").
webhost::Capability app_capability();

// The 32 x 32 RGBA default window icon: a white initial on cyan.
std::array<std::uint8_t, 32 * 32 * 4> default_window_icon();

// Main thread, once at start. Pure apart from memory.
AppContext create_app_context(const webhost::AssetTable& assets);

}  // namespace ovd
