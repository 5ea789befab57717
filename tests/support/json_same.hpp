// Whether two JSON values are the same kinds and values all the way down,
// for checking the message reader against the library's own parse. The
// library's == takes 1 and 1u, or 1 and 1.0, as equal; the argument reader
// does not, so neither does this. With lifted, a binary value of `a`
// stands for the library's list of its bytes in `b` (each unsigned, 0 to
// 255), at this level only.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>

namespace ovd::testing {

inline bool same_json(const nlohmann::json& a, const nlohmann::json& b, bool lifted = false) {
  if (lifted && a.is_binary()) {
    if (!b.is_array() || a.get_binary().size() != b.size()) return false;
    for (std::size_t i = 0; i < b.size(); ++i)
      if (!b[i].is_number_unsigned() || b[i].get<std::uint64_t>() != a.get_binary()[i]) return false;
    return true;
  }
  if (a.type() != b.type()) return false;
  if (a.is_discarded()) return true;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
      auto other = b.find(it.key());
      if (other == b.end() || !same_json(*it, *other)) return false;
    }
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!same_json(a[i], b[i])) return false;
    return true;
  }
  if (a.is_number_float()) return a.dump() == b.dump();  // NaN never parses; -0.0 and 0.0 differ
  return a == b;
}

}  // namespace ovd::testing
