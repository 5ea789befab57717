#include "webhost/core/message_json.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/ascii.hpp"

namespace ovd::webhost {
namespace {

using ascii::is_digit;
using nlohmann::json;

// How it stays the library's parse: the text is cut into the top-level
// object's members and the "args" object's members by a scan that only
// finds where each value ends (a string at its closing mark, a list or
// object at the mark that closes it, anything else at the next comma,
// closing mark, white space or NUL), with the objects' own grammar checked
// exactly (white space, marks, commas, colons; no trailing comma). Every
// key and every value but the byte lists is then the library's parse of
// its own text. When the whole text is valid JSON, those cuts are exactly
// its values, so the pieces are what the library builds for them; when it
// is not, either a cut fails the grammar (the whole text goes to the
// library, which discards it) or a piece fails the library's parse (the
// result is discarded); a value that could only pass on its own (one that
// starts with a byte-order mark, which the library skips at the start of
// its input) is never cut, since a value must start with a character
// that can start a JSON value. Any message with no byte list to read this
// way goes to the library whole.

json library_parse(std::string_view text) { return json::parse(text, nullptr, false); }

json discarded() { return json(json::value_t::discarded); }

constexpr bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// The characters a JSON value can start with.
constexpr bool starts_value(char c) {
  return c == '"' || c == '{' || c == '[' || c == '-' || is_digit(c) || c == 't' || c == 'f' || c == 'n';
}

// The bytes that the end of a list or object depends on: quotation marks
// and the four brackets. Everything between them is passed over unread.
constexpr std::array<bool, 256> kStructural = [] {
  std::array<bool, 256> table{};
  for (const unsigned char c : {'"', '[', ']', '{', '}'}) table[c] = true;
  return table;
}();

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool done() const { return at_ == text_.size(); }
  char peek() const { return text_[at_]; }  // only when not done
  void skip_space() {
    while (!done() && is_space(text_[at_])) ++at_;
  }
  bool take(char c) {
    if (done() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

  // The text of the value that starts here, up to where it ends (see
  // above); empty when none starts here or the text ends inside it.
  std::string_view value() {
    if (done() || !starts_value(peek())) return {};
    const std::size_t start = at_;
    const char c = peek();
    if (c == '"') {
      if (!skip_string()) return {};
    } else if (c == '[' || c == '{') {
      std::size_t depth = 0;
      while (true) {
        while (!done() && !kStructural[static_cast<unsigned char>(text_[at_])]) ++at_;
        if (done()) return {};
        const char d = text_[at_];
        if (d == '"') {
          if (!skip_string()) return {};
          continue;
        }
        ++at_;
        if (d == '[' || d == '{') {
          ++depth;
        } else if (d == ']' || d == '}') {
          if (--depth == 0) break;
        }
      }
    } else {
      while (!done()) {
        const char d = text_[at_];
        // A NUL too: the library ends its input there, so a value cut
        // after one would read as the part before it.
        if (is_space(d) || d == ',' || d == ']' || d == '}' || d == '\0') break;
        ++at_;
      }
    }
    return text_.substr(start, at_ - start);
  }

 private:
  // From an opening quotation mark to past its closing one (a backslash
  // takes the next byte with it); false when the text ends first.
  bool skip_string() {
    for (std::size_t i = at_ + 1; i < text_.size(); ++i) {
      if (text_[i] == '\\') {
        ++i;
      } else if (text_[i] == '"') {
        at_ = i + 1;
        return true;
      }
    }
    return false;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

struct Member {
  std::string key;         // the library's reading of the key
  std::string_view value;  // the value's text, never empty
};

// The members, in order, of the object whose whole text is object; nothing
// when its text is not an object of members of that form.
std::optional<std::vector<Member>> members_of(std::string_view object) {
  Scanner s(object);
  if (!s.take('{')) return std::nullopt;
  std::vector<Member> members;
  s.skip_space();
  if (s.take('}')) return s.done() ? std::optional(std::move(members)) : std::nullopt;
  while (true) {
    if (s.done() || s.peek() != '"') return std::nullopt;
    json key = library_parse(s.value());
    if (!key.is_string()) return std::nullopt;
    s.skip_space();
    if (!s.take(':')) return std::nullopt;
    s.skip_space();
    const std::string_view value = s.value();
    if (value.empty()) return std::nullopt;
    members.push_back({std::move(key.get_ref<std::string&>()), value});
    s.skip_space();
    if (s.take(',')) {
      s.skip_space();
      continue;
    }
    if (s.take('}') && s.done()) return members;
    return std::nullopt;
  }
}

// The bytes of a list's text, "[" … "]", when it is a plain list of
// integers 0 to 255: digits with no leading zero, sign, fraction or
// exponent, commas between, white space anywhere between the marks.
// Nothing for any other list, which the library then reads.
std::optional<json::binary_t::container_type> bytes_of(std::string_view list) {
  if (list.size() < 2 || list.front() != '[' || list.back() != ']') return std::nullopt;
  const char* p = list.data() + 1;
  const char* const end = list.data() + list.size() - 1;  // at the closing mark
  const auto skip_space = [&] {
    while (p != end && is_space(*p)) ++p;
  };
  json::binary_t::container_type bytes;
  bytes.reserve(list.size() / 2);  // at least two characters a byte, but the last
  skip_space();
  if (p == end) return bytes;
  while (true) {
    if (p == end || !is_digit(*p)) return std::nullopt;
    unsigned value = static_cast<unsigned>(*p++ - '0');
    if (value == 0) {
      if (p != end && is_digit(*p)) return std::nullopt;  // a leading zero: not JSON
    } else {
      while (p != end && is_digit(*p)) {
        value = value * 10 + static_cast<unsigned>(*p++ - '0');
        if (value > 255) return std::nullopt;
      }
    }
    bytes.push_back(static_cast<std::uint8_t>(value));
    skip_space();
    if (p == end) return bytes;
    if (*p++ != ',') return std::nullopt;  // a fraction, an exponent, anything else
    skip_space();
  }
}

// The "args" object's value: its byte lists as binary values, the other
// members as the library reads them; discarded when one of those is not JSON.
json args_value(const std::vector<Member>& members, std::vector<std::optional<json::binary_t::container_type>>& bytes) {
  json args = json::object();
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (bytes[i]) {
      args[members[i].key] = json::binary(std::move(*bytes[i]));
      continue;
    }
    json value = library_parse(members[i].value);
    if (value.is_discarded()) return value;
    args[members[i].key] = std::move(value);
  }
  return args;
}

}  // namespace

json parse_message(std::string_view text, const ByteListFields& byte_list) {
  if (!byte_list) return library_parse(text);
  Scanner top(text);
  top.skip_space();
  const std::string_view object = top.value();
  top.skip_space();
  if (object.empty() || object.front() != '{' || !top.done()) return library_parse(text);
  auto outer = members_of(object);
  if (!outer) return library_parse(text);

  // The members that count: the last of each key, as in the library's object.
  const Member* cmd = nullptr;
  const Member* args = nullptr;
  for (const auto& m : *outer) {
    if (m.key == "cmd") cmd = &m;
    else if (m.key == "args") args = &m;
  }
  if (!cmd || !args || cmd->value.front() != '"' || args->value.front() != '{') return library_parse(text);
  const json name = library_parse(cmd->value);
  if (!name.is_string()) return library_parse(text);
  auto inner = members_of(args->value);
  if (!inner) return library_parse(text);

  std::vector<std::optional<json::binary_t::container_type>> bytes(inner->size());
  bool any = false;
  for (std::size_t i = 0; i < inner->size(); ++i) {
    const Member& m = (*inner)[i];
    if (m.value.front() != '[' || !byte_list(name.get_ref<const std::string&>(), m.key)) continue;
    bytes[i] = bytes_of(m.value);
    any = any || bytes[i].has_value();
  }
  if (!any) return library_parse(text);

  json message = json::object();
  for (const auto& m : *outer) {
    json value = &m == args ? args_value(*inner, bytes) : library_parse(m.value);
    if (value.is_discarded()) return discarded();
    message[m.key] = std::move(value);
  }
  return message;
}

}  // namespace ovd::webhost
