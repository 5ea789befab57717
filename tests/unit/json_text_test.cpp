// The piecewise JSON writers against the library's own writer, which the
// rest of the host uses: the same text for every value.
#include "webhost/core/json_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace ovd::webhost {
namespace {

using nlohmann::json;

// The seed character shows up a writer that clears or overwrites its target: substr(1) would then
// drop the opening quote and the comparison would fail.
std::string written(std::string_view text) {
  std::string out = "x";  // appends after what is there
  append_json_string(out, text);
  return out.substr(1);
}

TEST(JsonText, strings_are_written_as_the_library_writes_them) {
  using namespace std::string_literals;
  // The s suffix builds the string from the literal's full length. Without it, "nul \0 inside"
  // would be converted from a plain pointer and end at the NUL, leaving only "nul ".
  const std::string cases[] = {
      "",
      "plain ASCII text, 0-9 ~",
      "quote \" and backslash \\ and slash /",
      "\b\f\n\r\t",
      "\x01\x1f\x7f"s,
      "nul \0 inside"s,
      "\u00e6\u00f8\u00e5 \u20ac \U0001F600",  // two, three and four bytes
      "\xEF\xBF\xBD",                          // U+FFFD itself
      "lone continuation \x80 here",
      "overlong \xC0\x80 and \xE0\x80\x80",
      "surrogate \xED\xA0\x80",
      "above U+10FFFF \xF4\x90\x80\x80 and \xF5",
      "truncated at the end \xE2\x82",
      "\xE2\x82 truncated then \"quoted\"",
      "\xFF\xFE",
  };
  // The failure message escapes to ASCII and replaces bad bytes, because the library's default
  // dump throws on invalid UTF-8 and would hide the mismatch being reported.
  for (const auto& text : cases)
    EXPECT_EQ(written(text), dump_json(json(text))) << json(text).dump(-1, ' ', true, json::error_handler_t::replace);

  // And random bytes, biased towards the interesting ones.
  std::mt19937 random(20240601);
  // One byte per element, so sizeof is also the element count used for the random index below.
  const unsigned char alphabet[] = {'a',  '"',  '\\', 0x00, 0x1F, 0x7F, 0x80, 0xBF, 0xC2, 0xDF, 0xE0,
                                    0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xA0, 0x9F, 0x90, 0x8F, 0xFF};
  for (int round = 0; round < 20000; ++round) {
    // Long runs of plain bytes too, which the writer passes 8 at a time.
    std::string text(random() % 40, 'a');
    // About a quarter of the bytes are swapped, so untouched runs of eight still turn up among the
    // longer texts (lengths are 0 to 39). The seed is fixed and mt19937's sequence is set by the
    // standard, so a failing round repeats on the next run.
    for (auto& c : text)
      if (random() % 4 == 0) c = static_cast<char>(alphabet[random() % sizeof alphabet]);
    ASSERT_EQ(written(text), dump_json(json(text))) << json(text).dump(-1, ' ', true, json::error_handler_t::replace);
  }
}

TEST(JsonText, numbers_are_written_as_the_library_writes_them) {
  // Infinity and NaN have no JSON number; the library writes null for them. Negative zero keeps
  // its sign.
  const double doubles[] = {0.0,
                            -0.0,
                            1.5,
                            0.1,
                            -2.5e-7,
                            1e21,
                            123456789012345678.0,
                            0.0012,
                            1.0 / 3.0,
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::nan("")};
  for (double d : doubles) {
    std::string out;
    append_json_number(out, d);
    EXPECT_EQ(out, json(d).dump()) << d;
  }
  const std::int64_t integers[] = {0, -1, 42, std::numeric_limits<std::int64_t>::min(),
                                   std::numeric_limits<std::int64_t>::max()};
  // The int64 type selects the integer overload. The minimum has no positive counterpart in int64,
  // so a writer that simply negated it would overflow.
  for (std::int64_t n : integers) {
    std::string out;
    append_json_number(out, n);
    EXPECT_EQ(out, json(n).dump()) << n;
  }
}

}  // namespace
}  // namespace ovd::webhost
