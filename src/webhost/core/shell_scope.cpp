#include "webhost/core/shell_scope.hpp"

#include <regex>
#include <string>

#include "base/ascii.hpp"
#include "base/form_query.hpp"

namespace ovd::webhost {

bool mailto_parameters_allowed(std::string_view target) {
  if (!target.starts_with("mailto:")) return true;
  const std::size_t question = target.find('?');
  if (question == std::string_view::npos) return true;
  // Everything after the "?" counts, a "#" included: a mail program need not
  // stop at one.
  for (const auto& [name, value] : parse_form_query(target.substr(question + 1))) {
    const std::string n = ascii::lower(name);
    if (n != "subject" && n != "body" && n != "cc" && n != "bcc") return false;
  }
  return true;
}

bool shell_scope_allows(std::string_view target) {
  static const std::regex kScope(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
  // A line break would let ECMAScript's "." stop early while the launcher
  // sees the whole text; nothing with a control character is opened.
  for (unsigned char c : target)
    if (c < 0x20 || c == 0x7f) return false;
  return std::regex_search(std::string(target), kScope) && mailto_parameters_allowed(target);
}

}  // namespace ovd::webhost
