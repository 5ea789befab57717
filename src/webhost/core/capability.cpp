/*
 * Decides whether a page's call may run, in two stages: the calling document first, then, for
 * names that start with "plugin:", the grants of the calling window.
 */
#include "webhost/core/capability.hpp"

#include <algorithm>

namespace ovd::webhost {

std::vector<std::string> Capability::command_names() const {
  std::vector<std::string> names;
  // The multimap iterates in name order, so repeated grants of a command are adjacent and
  // comparing with the last name is enough.
  for (const auto& [name, windows] : grants)
    if (names.empty() || names.back() != name) names.push_back(name);
  return names;
}

std::string acl_refusal(std::string_view cmd) { return std::string(cmd) + " not allowed by ACL"; }

std::optional<std::string> check_call(const Capability& capability, const AppOrigin& origin, std::string_view cmd,
                                      const Caller& caller) {
  // The application's own top-level documents only: no frame inside them and
  // no remote document may call anything.
  if (!caller.top_level_document || !origin.contains(caller.document_uri)) return acl_refusal(cmd);
  const std::string_view window_label = caller.window_label;
  if (cmd.substr(0, 7) != "plugin:") return std::nullopt;
  auto [first, last] = capability.grants.equal_range(cmd);
  // An ungranted command gives an empty range, so the loop is skipped and the refusal below
  // answers.
  for (auto it = first; it != last; ++it) {
    const auto& windows = it->second;
    if (std::find(windows.begin(), windows.end(), window_label) != windows.end()) return std::nullopt;
  }
  return acl_refusal(cmd);
}

}  // namespace ovd::webhost
