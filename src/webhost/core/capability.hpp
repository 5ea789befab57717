// The capability: which framework and plug-in commands each window may call.
//
// Data plus one pure check. Deny by default: a command absent from the table
// is refused, and so is every call from a frame inside a page or from a
// document outside the application's own origin. The program's own commands
// (names without the "plugin:" prefix) are not in the table: every window of
// the application may call them, but only from the top-level document of its
// page on the application's origin.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webhost/core/call.hpp"
#include "webhost/core/origin.hpp"

namespace ovd::webhost {

struct Capability {
  // Resolved table: command name ("plugin:window|center") to the window
  // labels allowed to call it. A command may be granted more than once; a call
  // is allowed when any grant names the window.
  std::multimap<std::string, std::vector<std::string>, std::less<>> grants;

  void grant(std::string command, std::vector<std::string> windows) {
    grants.emplace(std::move(command), std::move(windows));
  }
  // The distinct command names of the table.
  std::vector<std::string> command_names() const;
};

// The refusal text for a command: the name followed by " not allowed by ACL".
std::string acl_refusal(std::string_view cmd);

// Pure. nullopt when allowed; else the refusal text. A frame, or a document
// outside origin, may call nothing.
std::optional<std::string> check_call(const Capability& capability, const AppOrigin& origin, std::string_view cmd,
                                      const Caller& caller);

}  // namespace ovd::webhost
