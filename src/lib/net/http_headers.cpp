/*
 * Checks request headers byte by byte and extracts what the commands need from response headers.
 * response_encoding takes the first Content-Type value, passes it through content_type_charset and
 * looks the result up as an encoding label, falling back to UTF-8 at each step that yields
 * nothing.
 */
#include "lib/net/http_headers.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "lib/text.hpp"
namespace ovd::net {
namespace {

bool is_tchar(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~': return true;
    default: return false;
  }
}

bool is_http_ws(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool is_token(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_tchar); }

// Quoted-string token code points: TAB, 0x20..0x7E, 0x80..0xFF.
bool is_quoted_string_text(std::string_view s) {
  // The cast matters where char is signed: 0x80 and above would be negative and fail the
  // comparison with 0x20.
  return std::all_of(s.begin(), s.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return b == '\t' || (b >= 0x20 && b != 0x7F);
  });
}

}  // namespace

bool is_header_name(std::string_view name) { return is_token(name); }

// An empty value passes, and so do bytes from 0x80 up, which is_visible_ascii refuses.
bool is_header_value(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b < 0x20 && b != '\t') || b == 0x7F;
  });
}

bool is_visible_ascii(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return b == '\t' || (b >= 0x20 && b <= 0x7E);
  });
}

std::unordered_map<std::string, std::string> filter_response_headers(const RawHeaders& raw) {
  std::unordered_map<std::string, std::string> out;
  for (const auto& [name, value] : raw)
    if (is_visible_ascii(value)) out[ascii::lower(name)] = value;
  return out;
}

// For "text/html; charset=utf-8" the type "text" and subtype "html" must both be tokens before the
// parameters are read; the result is "utf-8", with its case kept as received.
std::optional<std::string> content_type_charset(std::string_view input) {
  while (!input.empty() && is_http_ws(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_http_ws(input.back())) input.remove_suffix(1);
  std::size_t pos = input.find('/');
  if (pos == std::string_view::npos || !is_token(input.substr(0, pos))) return std::nullopt;
  ++pos;
  std::size_t semi = std::min(input.find(';', pos), input.size());
  std::string_view subtype = input.substr(pos, semi - pos);
  while (!subtype.empty() && is_http_ws(subtype.back())) subtype.remove_suffix(1);
  if (!is_token(subtype)) return std::nullopt;
  pos = semi;
  std::optional<std::string> charset;
  std::vector<std::string> seen;
  // Each pass starts with pos on a ';' or at the end of the input. A parameter that is malformed
  // is skipped without rejecting the whole value.
  while (pos < input.size()) {
    ++pos;  // the ';'
    while (pos < input.size() && is_http_ws(input[pos])) ++pos;
    std::size_t name_end = pos;
    while (name_end < input.size() && input[name_end] != ';' && input[name_end] != '=') ++name_end;
    std::string name = ascii::lower(input.substr(pos, name_end - pos));
    pos = name_end;
    if (pos < input.size()) {
      // A name with no '=' has no value; pos stays on the ';' for the next pass.
      if (input[pos] == ';') continue;
      ++pos;  // the '='
    }
    if (pos >= input.size()) break;
    std::string value;
    if (input[pos] == '"') {
      ++pos;
      while (pos < input.size() && input[pos] != '"') {
        // A backslash makes the next byte literal, so "a\"b" in quotes yields a"b. A missing
        // closing quote lets the value run to the end, and text between the closing quote and the
        // next ';' is ignored.
        if (input[pos] == '\\' && pos + 1 < input.size()) ++pos;
        value.push_back(input[pos++]);
      }
      while (pos < input.size() && input[pos] != ';') ++pos;
    } else {
      std::size_t end = std::min(input.find(';', pos), input.size());
      std::string_view v = input.substr(pos, end - pos);
      while (!v.empty() && is_http_ws(v.back())) v.remove_suffix(1);
      value = std::string(v);
      pos = end;
      // An empty unquoted value is dropped, whereas a quoted empty one is kept as an empty string.
      if (value.empty()) continue;
    }
    if (!is_token(name) || !is_quoted_string_text(value)) continue;
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;  // the first one wins
    // Names are recorded after validation, so an invalid first charset does not block a later
    // valid one.
    seen.push_back(name);
    if (name == "charset") charset = value;
  }
  return charset;
}

Encoding response_encoding(const RawHeaders& raw) {
  for (const auto& [name, value] : raw) {
    // The first Content-Type header decides: every path below returns, so a later one is not
    // consulted even if the first is unusable.
    if (ascii::lower(name) != "content-type") continue;
    if (!is_visible_ascii(value)) return Encoding::kUTF8;
    auto label = content_type_charset(value);
    if (!label) return Encoding::kUTF8;
    return encoding_for_label(*label).value_or(Encoding::kUTF8);
  }
  return Encoding::kUTF8;
}

}  // namespace ovd::net
