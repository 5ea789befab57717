// Ill-formed UTF-8 and its replacement, one U+FFFD per maximal subpart:
// the table every UTF-8 decoder (whole-input and streaming) must match.
#pragma once

namespace ovd::testing {

struct Utf8Case {
  const char* in;
  const char* out;
};

// clang-format off: a split literal ("\x80" "b") keeps its escape apart from the next letter.
inline constexpr Utf8Case kUtf8Cases[] = {
    {"plain", "plain"},
    {"ok", "ok"},
    {"\xC3\xA6", "\xC3\xA6"},
    {"a\x80"
     "b",
     "a\xEF\xBF\xBD"
     "b"},
    {"a\xFF"
     "b",
     "a\xEF\xBF\xBD"
     "b"},
    {"\xE2\x82", "\xEF\xBF\xBD"},  // one truncated sequence, one U+FFFD
    {"\xE2\x82"
     "a",
     "\xEF\xBF\xBD"
     "a"},
    {"a\xE2\x82"
     "b",
     "a\xEF\xBF\xBD"
     "b"},
    {"\xF0\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // F0 80 is no prefix: three errors
    {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
    {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
    {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},  // a BOM is kept
};
// clang-format on

}  // namespace ovd::testing
