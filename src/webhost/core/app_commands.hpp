// The framework's application commands that the page calls:
//   "plugin:app|version" -> the application's version text
//   "plugin:app|name"    -> the application's product name
#pragma once

#include <string>

#include "webhost/core/router.hpp"

namespace ovd::webhost {

struct AppInfo {
  std::string name;
  std::string version;
};

// Main thread.
void register_app_commands(Router& router, AppInfo info);

}  // namespace ovd::webhost
