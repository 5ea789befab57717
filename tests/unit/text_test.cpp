// The UTF-8 and ASCII text helpers.
#include "lib/text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/ascii.hpp"
#include "utf8_cases.hpp"

namespace ovd::text {
namespace {

TEST(TextHelpers, lossy_conversion_replaces_each_maximal_subpart) {
  // Both table fields are C strings, so a case holding a NUL byte would be cut short there.
  for (const auto& c : testing::kUtf8Cases) EXPECT_EQ(to_utf8_lossy(c.in), c.out) << c.in;
}

TEST(TextHelpers, utf8_validation_and_lower_casing) {
  struct Valid {
    std::string bytes;
    bool valid;
  };
  // The explicit length 8 keeps the bytes after the NUL. ED A0 80 would decode to the surrogate
  // U+D800, and F4 90 80 80 to U+110000, one past the last code point.
  const Valid valid[] = {{"plain", true},
                         {std::string("nul\0byte", 8), true},
                         {"h\xC3\xA9", true},
                         {"\xF0\x9F\x98\x80", true},
                         {"\xC0\xAF", false},
                         {"\xED\xA0\x80", false},
                         {"\xF4\x90\x80\x80", false},
                         {"\xE2\x82", false},
                         {"\xFF", false}};
  for (const auto& v : valid) EXPECT_EQ(is_valid_utf8(v.bytes), v.valid) << v.bytes;

  EXPECT_EQ(lower_case("REPORT"), "report");
  EXPECT_EQ(lower_case("\xC3\x85SE"), "\xC3\xA5se");  // ÅSE
  // Three bytes become one, so output length can differ from input length.
  EXPECT_EQ(lower_case("\xE2\x84\xAA"), "k");         // KELVIN SIGN
  // The word-at-a-time ASCII path against a byte-by-byte reference, every
  // byte value at every position within a word.
  std::string all;
  // Each block is 256 bytes, a multiple of 8, so the fillers accumulate: blocks start at offsets
  // 0, 1, 3, 6, 2, 7, 5, 4 modulo 8, covering each once.
  for (int shift = 0; shift < 8; ++shift) {
    all.append(static_cast<std::size_t>(shift), 'Q');
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  }
  std::string expected = all, got;
  for (char& c : expected) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  ascii::lower_into(all, got);
  EXPECT_EQ(got, expected);
  // Starting from true, then reusing the false result, proves that the call writes the flag both
  // ways.
  bool ascii = true;
  EXPECT_TRUE(is_valid_utf8("abc h\xC3\xA9", ascii));
  EXPECT_FALSE(ascii);
  EXPECT_TRUE(is_valid_utf8("abc", ascii));
  EXPECT_TRUE(ascii);
  // The high byte is the sixteenth and last.
  EXPECT_FALSE(ascii::is_ascii("0123456789abcde\x80"));
  EXPECT_TRUE(ascii::is_ascii("0123456789abcdef"));

  EXPECT_EQ(first_scalars("h\xC3\xA9llo", 2), "h\xC3\xA9");
  EXPECT_EQ(first_scalars("ab", 5), "ab");
  EXPECT_EQ(count_scalars("h\xC3\xA9"), 2u);
}

}  // namespace
}  // namespace ovd::text
