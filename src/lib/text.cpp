#include "lib/text.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdint>

#include "base/ascii.hpp"

namespace ovd::text {
namespace {

// The sequence a lead byte opens: its length in bytes (0 for a byte that
// opens no multi-byte sequence) and the range its second byte must lie in,
// which excludes overlong forms, surrogates and values beyond U+10FFFF.
struct Lead {
  std::size_t len = 0;
  unsigned char lo = 0x80, hi = 0xBF;
};

Lead lead_of(unsigned char b0) {
  Lead lead;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    lead.len = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    lead.len = 3;
    if (b0 == 0xE0) lead.lo = 0xA0;
    if (b0 == 0xED) lead.hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    lead.len = 4;
    if (b0 == 0xF0) lead.lo = 0x90;
    if (b0 == 0xF4) lead.hi = 0x8F;
  }
  return lead;
}

// How many bytes from s[i] on, the lead byte included, fit the sequence lead
// opens (at most lead.len).
std::size_t fitting_prefix_length(std::string_view s, std::size_t i, const Lead& lead) {
  std::size_t n = 1;
  while (n < lead.len && i + n < s.size()) {
    const auto b = static_cast<unsigned char>(s[i + n]);
    const unsigned char l = n == 1 ? lead.lo : 0x80, h = n == 1 ? lead.hi : 0xBF;
    if (b < l || b > h) break;
    ++n;
  }
  return n;
}

// Length of the valid UTF-8 sequence starting at s[i], or 0 when the bytes
// there do not start one.
std::size_t valid_sequence_length(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return 1;
  const Lead lead = lead_of(b0);
  if (lead.len == 0) return 0;
  return fitting_prefix_length(s, i, lead) == lead.len ? lead.len : 0;
}

// End of the run of valid UTF-8 that starts at s[i] (i itself when s[i]
// starts no valid sequence); ascii is cleared when the run holds a
// multi-byte sequence.
std::size_t valid_run_end(std::string_view s, std::size_t i, bool& ascii) {
  const std::size_t n = s.size();
  while (i < n) {
    // Skip ASCII eight bytes at a time: most text is mostly ASCII.
    while (i + 8 <= n) {
      std::uint64_t w;
      __builtin_memcpy(&w, s.data() + i, 8);
      if (w & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= n) break;
    const std::size_t len = valid_sequence_length(s, i);
    if (len == 0) break;
    if (len > 1) ascii = false;
    i += len;
  }
  return i;
}

// Length of the maximal prefix of an ill-formed sequence at s[i] that could
// begin a valid one (at least 1): the unit that one U+FFFD replaces.
std::size_t invalid_run_length(std::string_view s, std::size_t i) {
  const Lead lead = lead_of(static_cast<unsigned char>(s[i]));
  if (lead.len == 0) return 1;
  return fitting_prefix_length(s, i, lead);
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point that starts at i (valid UTF-8 assumed) and its length.
char32_t code_point_at(std::string_view s, std::size_t i, std::size_t& length) {
  auto b = static_cast<unsigned char>(s[i]);
  length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  if (i + length > s.size()) {
    length = 1;
    return b;
  }
  char32_t cp = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
  for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return cp;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes, bool& ascii) {
  ascii = true;
  return valid_run_end(bytes, 0, ascii) == bytes.size();
}

bool is_valid_utf8(std::string_view bytes) {
  bool ascii = false;
  return is_valid_utf8(bytes, ascii);
}

std::string to_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  bool ignored_ascii = true;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // Valid text is copied a whole run at a time.
    const std::size_t end = valid_run_end(bytes, i, ignored_ascii);
    out.append(bytes.substr(i, end - i));
    i = end;
    if (i < bytes.size()) {
      out.append("\xEF\xBF\xBD");
      i += invalid_run_length(bytes, i);
    }
  }
  return out;
}

std::string lower_case(std::string_view utf8) {
  if (ascii::is_ascii(utf8)) return ascii::lower(utf8);
  icu::UnicodeString u =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

std::size_t count_scalars(std::string_view utf8) {
  std::size_t n = 0;
  for (char c : utf8) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

std::string_view first_scalars(std::string_view utf8, std::size_t n) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
      if (seen == n) return utf8.substr(0, i);
      ++seen;
    }
  }
  return utf8;
}

std::string_view trim_unicode_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t n = 0;
    if (!is_white_space(code_point_at(text, begin, n))) break;
    begin += n;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last code point.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t n = 0;
    if (!is_white_space(code_point_at(text, start, n))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace ovd::text
