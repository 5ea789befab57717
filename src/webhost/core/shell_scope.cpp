#include "webhost/core/shell_scope.hpp"

#include <regex>
#include <string>

namespace ovd::webhost {

bool shell_scope_allows(std::string_view target) {
  static const std::regex kScope(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
  // A line break would let ECMAScript's "." stop early while the launcher
  // sees the whole text; nothing with a control character is opened.
  for (unsigned char c : target)
    if (c < 0x20 || c == 0x7f) return false;
  return std::regex_search(std::string(target), kScope);
}

}  // namespace ovd::webhost
