// The one argument error of every command reader (the framework's commands,
// the plug-ins' and the application's): the key, the command and why the
// value could not be read. No effect has happened when it is answered.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace ovd::webhost {

// "invalid args `<key>` for command `<cmd>`: <reason>"
inline Error arg_error(std::string_view cmd, std::string_view key, std::string_view reason) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(cmd).append("`: ").append(reason);
  return Error{std::move(text)};
}

}  // namespace ovd::webhost
