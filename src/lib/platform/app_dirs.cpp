#include "lib/platform/app_dirs.hpp"

#include <glib.h>

#include "lib/build_config.hpp"

namespace ovd::platform {

// GLib reads the XDG variables once per process and falls back to the home
// folder when they are unset.
std::filesystem::path app_config_dir() {
  return std::filesystem::path(g_get_user_config_dir()) / std::string(build::kIdentifier);
}

std::filesystem::path app_data_dir() {
  return std::filesystem::path(g_get_user_data_dir()) / std::string(build::kIdentifier);
}

}  // namespace ovd::platform
