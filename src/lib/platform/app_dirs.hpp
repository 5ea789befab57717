// The application's per-user folders.
//
// Both are named after the application identifier (ovd::build::kIdentifier)
// inside the user's XDG base folders. Neither function creates anything.
#pragma once

#include <filesystem>

namespace ovd::platform {

// Any thread. $XDG_CONFIG_HOME (default ~/.config) + "/" + the identifier:
// the folder of the database "sqlite:ovd.db".
std::filesystem::path app_config_dir();

// Any thread. $XDG_DATA_HOME (default ~/.local/share) + "/" + the identifier.
std::filesystem::path app_data_dir();

}  // namespace ovd::platform
