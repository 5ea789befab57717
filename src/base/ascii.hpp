// ASCII character rules, the same in every locale: the C library's
// <cctype> functions follow the process's locale and are never used for
// protocol text, file names or identifiers. Pure; any thread.
#pragma once

#include <string>
#include <string_view>

namespace ovd::ascii {

constexpr bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_alpha(char c) { return is_upper(c) || is_lower(c); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_alnum(char c) { return is_alpha(c) || is_digit(c); }
constexpr char to_lower(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char to_upper(char c) { return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c; }
// The value of a hexadecimal digit (either case), or -1 for any other byte.
constexpr int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Whether every byte is below 0x80.
bool is_ascii(std::string_view bytes);

// The bytes with 'A'..'Z' lower-cased into out (replacing its content);
// every other byte, non-ASCII ones included, unchanged. No allocation when
// out has room.
void lower_into(std::string_view bytes, std::string& out);
// lower_into a new text.
std::string lower(std::string_view bytes);
// The bytes with 'a'..'z' upper-cased.
std::string upper(std::string_view bytes);

}  // namespace ovd::ascii
