#include "capability.hpp"

#include <algorithm>

namespace ovd::webhost {

bool is_app_origin(std::string_view uri) {
  // Exactly "ovd://localhost" followed by nothing or a path, query or
  // fragment: "ovd://localhost.evil/" or "ovd://localhost:1/" are other origins.
  if (uri.substr(0, kAppOrigin.size()) != kAppOrigin) return false;
  if (uri.size() == kAppOrigin.size()) return true;
  const char next = uri[kAppOrigin.size()];
  return next == '/' || next == '?' || next == '#';
}

std::vector<std::string> Capability::command_names() const {
  std::vector<std::string> names;
  for (const auto& [name, windows] : grants)
    if (names.empty() || names.back() != name) names.push_back(name);
  return names;
}

std::string acl_refusal(std::string_view cmd) { return std::string(cmd) + " not allowed by ACL"; }

std::optional<std::string> check_call(const Capability& capability, std::string_view cmd,
                                      std::string_view window_label, std::string_view document_uri) {
  // Local execution context only: no remote document may call anything.
  if (!is_app_origin(document_uri)) return acl_refusal(cmd);
  if (cmd.substr(0, 7) != "plugin:") return std::nullopt;
  auto [first, last] = capability.grants.equal_range(cmd);
  for (auto it = first; it != last; ++it) {
    const auto& windows = it->second;
    if (std::find(windows.begin(), windows.end(), window_label) != windows.end()) return std::nullopt;
  }
  return acl_refusal(cmd);
}

}  // namespace ovd::webhost
