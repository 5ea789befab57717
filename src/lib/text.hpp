// UTF-8 text helpers shared by the file, network and command code (the
// ASCII rules live in base/ascii.hpp).
//
// Paths, file contents and network bytes arrive as bytes; what reaches a
// record or a comparison is UTF-8. All functions are pure and callable from
// any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ovd::text {

bool is_valid_utf8(std::string_view bytes);
// As is_valid_utf8; ascii receives whether every byte is below 0x80.
bool is_valid_utf8(std::string_view bytes, bool& ascii);

// The bytes as UTF-8, each maximal subpart of an ill-formed sequence
// replaced by one U+FFFD (as the WHATWG UTF-8 decoder does); a byte-order
// mark is kept as U+FEFF.
std::string to_utf8_lossy(std::string_view bytes);

// Full Unicode lower-casing (locale-independent). ASCII input takes a fast
// path; the input must be valid UTF-8.
std::string lower_case(std::string_view utf8);

// Number of Unicode scalar values in valid UTF-8 text.
std::size_t count_scalars(std::string_view utf8);

// The first n scalar values of valid UTF-8 text (the whole text when shorter).
std::string_view first_scalars(std::string_view utf8, std::size_t n);

// Valid UTF-8 text without Unicode White_Space at either end (line breaks,
// tabs, no-break and other spaces).
std::string_view trim_unicode_white_space(std::string_view utf8);

}  // namespace ovd::text
