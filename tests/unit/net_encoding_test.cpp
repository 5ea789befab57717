// Label resolution, the decoders and the response-header rules.
#include <gtest/gtest.h>

#include "lib/net/encoding.hpp"
#include "lib/net/http_headers.hpp"
#include "utf8_cases.hpp"

namespace ovd::net {
namespace {

// Labels match without regard to case and with surrounding whitespace removed, so " UTF8\t" works,
// but a space inside, as in "utf 8", does not. Several labels share one encoding: latin1 and ascii
// both mean windows-1252.
TEST(NetEncoding, label_table) {
  struct Case {
    const char* label;
    // nullopt marks a label that is not recognised, which differs from kReplacement, a recognised
    // label whose content is not decoded.
    std::optional<Encoding> encoding;
  };
  const Case cases[] = {
      {"utf-8", Encoding::kUTF8},
      {" UTF8\t", Encoding::kUTF8},
      {"unicode-1-1-utf-8", Encoding::kUTF8},
      {"latin1", Encoding::kWindows1252},
      {"ISO-8859-1", Encoding::kWindows1252},
      {"ascii", Encoding::kWindows1252},
      {"us-ascii", Encoding::kWindows1252},
      {"utf-16", Encoding::kUTF16LE},
      {"utf-16be", Encoding::kUTF16BE},
      {"shift_jis", Encoding::kShiftJIS},
      {"gb2312", Encoding::kGBK},
      {"iso-2022-kr", Encoding::kReplacement},
      {"koi8-u", Encoding::kKOI8U},
      {"x-user-defined", Encoding::kXUserDefined},
      {"utf-7", std::nullopt},
      {"", std::nullopt},
      {"utf-8x", std::nullopt},
      {"utf 8", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(encoding_for_label(c.label), c.encoding) << c.label;
  EXPECT_EQ(encoding_name(Encoding::kWindows1252), "windows-1252");
}

// The same table feeds the streaming test below, so both decoders are held to identical output.
// Under the maximal-subpart rule a cut-off sequence such as E2 82 before "A" becomes a single
// U+FFFD, and the "A" survives.
TEST(NetEncoding, utf8_maximal_subparts) {
  for (const auto& c : testing::kUtf8Cases) EXPECT_EQ(decode_without_bom(c.in, Encoding::kUTF8), c.out) << c.in;
}

// Split at every point, the streaming decoder gives what one whole input gives.
TEST(NetEncoding, stream_decoder_matches_the_table_at_every_split) {
  for (const auto& c : testing::kUtf8Cases) {
    const std::string_view in = c.in;
    // The bound is inclusive, so an input of n bytes is tried at n + 1 points. The first and last
    // of them pass an empty piece, which must not disturb the decoder's state.
    for (std::size_t split = 0; split <= in.size(); ++split) {
      Utf8StreamDecoder decoder;
      std::string out;
      decoder.push(in.substr(0, split), out);
      decoder.push(in.substr(split), out);
      // A sequence cut off at the end of a piece may still be completed by the next push, so the
      // decoder can only settle it as an error once finish() says that no more input follows.
      decoder.finish(out);
      EXPECT_EQ(out, c.out) << c.in << " split at " << split;
    }
  }
}

// A byte order mark overrides the encoding passed in and is left out of the output. FF FE selects
// UTF-16LE even though the caller said UTF-8.
TEST(NetEncoding, decode_sniffs_bom_over_label) {
  using namespace std::string_literals;
  // The s suffix keeps the embedded NUL bytes. A plain literal converted from const char* would
  // end at the first one.
  EXPECT_EQ(decode("\xFF\xFE"
                   "h\0i\0"s,
                   Encoding::kUTF8),
            "hi");
  EXPECT_EQ(decode("\xFE\xFF\0h\0i"s, Encoding::kWindows1252), "hi");
  EXPECT_EQ(decode("\xEF\xBB\xBF\xC3\xA6", Encoding::kWindows1252), "\xC3\xA6");
  // Without a mark the given encoding applies: byte E6 in windows-1252 is U+00E6, which is C3 A6
  // in UTF-8.
  EXPECT_EQ(decode("\xE6", Encoding::kWindows1252), "\xC3\xA6");
  EXPECT_EQ(decode("", Encoding::kReplacement), "");
  // The replacement encoding yields one U+FFFD for the whole non-empty input, not one per byte,
  // and nothing at all for empty input.
  EXPECT_EQ(decode("abc", Encoding::kReplacement), "\xEF\xBF\xBD");
}

TEST(NetEncoding, utf16_errors) {
  using namespace std::string_literals;
  // The bytes 3D D8 00 DE are the units D83D and DE00. They combine as 0x10000 + (0x3D << 10) +
  // 0x200 = 0x1F600.
  EXPECT_EQ(decode_without_bom("=\xD8\0\xDE"s, Encoding::kUTF16LE), "\xF0\x9F\x98\x80");  // U+1F600
  // The unit after an unpaired lead is not swallowed with it: D83D becomes U+FFFD and the
  // following "a" is decoded on its own.
  EXPECT_EQ(decode_without_bom("=\xD8"
                               "a\0"s,
                               Encoding::kUTF16LE),
            "\xEF\xBF\xBD"
            "a");                                                                // lone lead
  EXPECT_EQ(decode_without_bom("\0\xDC"s, Encoding::kUTF16LE), "\xEF\xBF\xBD");  // lone trail
  EXPECT_EQ(decode_without_bom("a\0b"s, Encoding::kUTF16LE), "a\xEF\xBF\xBD");   // odd byte
  // In big-endian order D8 3D is a lead surrogate with the input ending right after it, which
  // gives one U+FFFD.
  EXPECT_EQ(decode_without_bom("\xD8=", Encoding::kUTF16BE), "\xEF\xBF\xBD");
}

// Code points checked by hand against the standard's index files.
TEST(NetEncoding, single_byte_spot_checks) {
  struct Case {
    Encoding encoding;
    // Unsigned, so that values from 0x80 up stay positive when they are printed in a failure
    // message. The cast to char happens only when the input string is built.
    unsigned char byte;
    const char* utf8;
  };
  // Unassigned bytes differ by encoding: windows-1252 maps 0x81 to the control U+0081, while
  // windows-874 has nothing for 0xDB and gives U+FFFD. In x-user-defined the upper half is shifted
  // as a block, so 0x80 becomes U+F780.
  const Case cases[] = {
      {Encoding::kWindows1252, 0x80, "\xE2\x82\xAC"},  // U+20AC
      {Encoding::kWindows1252, 0x81, "\xC2\x81"},      // U+0081
      {Encoding::kWindows1252, 0x9F, "\xC5\xB8"},      // U+0178
      {Encoding::kWindows1252, 0xFF, "\xC3\xBF"},
      {Encoding::kISO88592, 0xA1, "\xC4\x84"},          // U+0104
      {Encoding::kKOI8U, 0xAE, "\xD1\x9E"},             // U+045E
      {Encoding::kWindows1255, 0xCA, "\xD6\xBA"},       // U+05BA
      {Encoding::kWindows874, 0xDB, "\xEF\xBF\xBD"},    // unmapped
      {Encoding::kISO88593, 0xA5, "\xEF\xBF\xBD"},      // unmapped
      {Encoding::kIBM866, 0x80, "\xD0\x90"},            // U+0410
      {Encoding::kXUserDefined, 0x80, "\xEF\x9E\x80"},  // U+F780
  };
  for (const auto& c : cases)
    EXPECT_EQ(decode_without_bom(std::string(1, static_cast<char>(c.byte)), c.encoding), c.utf8)
        << encoding_name(c.encoding) << " " << int(c.byte);
  EXPECT_EQ(decode_without_bom("ascii", Encoding::kKOI8R), "ascii");
}

TEST(NetEncoding, multi_byte_through_icu) {
  EXPECT_EQ(decode_without_bom("\x82\xA0", Encoding::kShiftJIS), "\xE3\x81\x82");  // あ
  EXPECT_EQ(decode_without_bom("\xA4\xA2", Encoding::kEUCJP), "\xE3\x81\x82");
  EXPECT_EQ(decode_without_bom("\xC4\xE3", Encoding::kGBK), "\xE4\xBD\xA0");    // 你
  EXPECT_EQ(decode_without_bom("\xA4\x40", Encoding::kBig5), "\xE4\xB8\x80");   // 一
  EXPECT_EQ(decode_without_bom("\xB0\xA1", Encoding::kEUCKR), "\xEA\xB0\x80");  // 가
  // 0x82 opens a two-byte Shift_JIS character, and the input ends before the second byte. The
  // unfinished character becomes one U+FFFD and the "a" before it is kept.
  const std::string bad = decode_without_bom("a\x82", Encoding::kShiftJIS);
  EXPECT_EQ(bad, "a\xEF\xBF\xBD");
}

// A name must be non-empty and free of spaces, colons and line breaks. A value may be empty, but
// CR, LF or NUL in it is refused, since a line break would start a new header.
TEST(NetHeaders, request_header_validation) {
  EXPECT_TRUE(is_header_name("X-Orva-Request-Id"));
  EXPECT_FALSE(is_header_name(""));
  EXPECT_FALSE(is_header_name("Bad Name"));
  EXPECT_FALSE(is_header_name("X:Y"));
  EXPECT_FALSE(is_header_name("X\r\nInjected"));
  EXPECT_TRUE(is_header_value("Bearer abc"));
  EXPECT_TRUE(is_header_value(""));
  EXPECT_FALSE(is_header_value("a\r\nX-Injected: 1"));
  EXPECT_FALSE(is_header_value("a\nb"));
  // The explicit length of 3 carries the NUL into the string; without it the value would be just
  // "a", which is valid.
  EXPECT_FALSE(is_header_value(std::string("a\0b", 3)));
}

TEST(NetHeaders, response_filter_last_kept_value_wins) {
  // The value of X-Ctl is written as two literals because a hex escape takes every hex digit that
  // follows: "\x01b" would be the single byte 0x1B.
  RawHeaders raw = {{"X-Dup", "one"},
                    {"x-dup", "two"},
                    {"X-Bad", "ok"},
                    {"X-Bad", "caf\xC3\xA9"},
                    {"X-Ctl", "a\x01"
                              "b"},
                    {"X-Tab", "a\tb"},
                    {"Content-Type", "text/plain"}};
  // Names are lower-cased before they are stored, so X-Dup and x-dup fall on one key and the later
  // value replaces the earlier. A value with a control character other than TAB, or with non-ASCII
  // bytes, is skipped.
  auto m = filter_response_headers(raw);
  EXPECT_EQ(m.at("x-dup"), "two");
  EXPECT_EQ(m.at("x-bad"), "ok");  // the skipped later value leaves the earlier one
  EXPECT_EQ(m.count("x-ctl"), 0u);
  EXPECT_EQ(m.at("x-tab"), "a\tb");
  EXPECT_EQ(m.at("content-type"), "text/plain");
}

TEST(NetHeaders, charset_resolution_table) {
  struct Case {
    RawHeaders raw;
    Encoding expected;
  };
  // UTF-8 is the fallback whenever no usable charset is found, including for an unknown label such
  // as bogus. Parameters are split with quoting respected: in x="a;b" the semicolon belongs to the
  // value, so the charset after it is still seen. When charset is repeated the first one counts,
  // which is why koi8-r wins over latin1.
  const Case cases[] = {
      {{}, Encoding::kUTF8},
      {{{"Content-Type", "text/html; charset=ISO-8859-1"}}, Encoding::kWindows1252},
      {{{"content-type", "text/html;charset=\"shift_jis\""}}, Encoding::kShiftJIS},
      {{{"Content-Type", "text/html; charset=utf-16"}}, Encoding::kUTF16LE},
      {{{"Content-Type", "text/html; charset=bogus"}}, Encoding::kUTF8},
      {{{"Content-Type", "text/html"}}, Encoding::kUTF8},
      {{{"Content-Type", "nonsense; charset=latin1"}}, Encoding::kUTF8},  // no media type
      {{{"Content-Type", "text/html; charset=latin1"}, {"Content-Type", "text/html; charset=koi8-r"}},
       Encoding::kWindows1252},  // the first header counts
      {{{"Content-Type", "text/html; charset=koi8-r; charset=latin1"}}, Encoding::kKOI8R},
      {{{"Content-Type", "text/html; x=\"a;b\"; charset=latin1"}}, Encoding::kWindows1252},
      {{{"Content-Type", "text/html; charset=latin1 \xC3\xA9"}}, Encoding::kUTF8},  // not visible ASCII
  };
  // The empty case has no first header to print, so the message falls back to an empty string
  // instead of indexing into an empty list.
  for (const auto& c : cases) EXPECT_EQ(response_encoding(c.raw), c.expected) << (c.raw.empty() ? "" : c.raw[0].second);
}

}  // namespace
}  // namespace ovd::net
