/*
 * Converts bytes in a named encoding to UTF-8, turning malformed input into U+FFFD instead of
 * failing. decode lets a byte order mark override the caller's encoding, then decode_without_bom
 * picks the route: the UTF-8 helper, the UTF-16 decoder, a single-byte table or an ICU converter.
 * ICU output passes through decode_utf16 as well, so surrogates are paired in one place.
 * Utf8StreamDecoder handles UTF-8 that arrives in pieces; it carries an unfinished sequence from
 * one push to the next, so finish has to follow the last piece.
 */
#include "lib/net/encoding.hpp"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/ascii.hpp"
#include "lib/net/encoding_tables.hpp"
#include "lib/text.hpp"

namespace ovd::net {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool is_ascii_ws(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// A null result tells decode_without_bom that the encoding has no table and goes to ICU.
const char16_t* single_byte_index(Encoding e) {
  for (std::size_t i = 0; i < detail::kSingleByteTableCount; ++i)
    if (detail::kSingleByteTables[i].encoding == e) return detail::kSingleByteTables[i].index;
  return nullptr;
}

void decode_utf16(std::string_view bytes, bool big_endian, std::string& out) {
  std::optional<char16_t> lead;  // a pending lead surrogate
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
    auto unit = static_cast<char16_t>(big_endian ? (b0 << 8) | b1 : (b1 << 8) | b0);
    if (lead) {
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        // Each surrogate carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        append_utf8(out, 0x10000 + ((static_cast<char32_t>(*lead) - 0xD800) << 10) + (unit - 0xDC00));
        lead.reset();
        continue;
      }
      // The unit after an unpaired lead is read again on its own.
      append_utf8(out, kReplacement);
      lead.reset();
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) lead = unit;
    else if (unit >= 0xDC00 && unit <= 0xDFFF) append_utf8(out, kReplacement);
    else append_utf8(out, unit);
  }
  // A dangling lead surrogate or an odd final byte is one error at the end.
  if (lead || i < bytes.size()) append_utf8(out, kReplacement);
}

const char* icu_converter_name(Encoding e) {
  switch (e) {
    case Encoding::kGBK:
    case Encoding::kGb18030: return "gb18030";          // the standard decodes GBK with the gb18030 decoder
    case Encoding::kBig5: return "ibm-1375_P100-2008";  // Big5-HKSCS
    case Encoding::kEUCJP: return "EUC-JP";
    case Encoding::kISO2022JP: return "ISO-2022-JP";
    case Encoding::kShiftJIS: return "windows-31j";
    case Encoding::kEUCKR: return "windows-949";
    default: return nullptr;
  }
}

// Every malformed or unmapped sequence becomes exactly one U+FFFD.
void to_unicode_replacement(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                            UConverterCallbackReason reason, UErrorCode* err) {
  // Higher reasons announce a reset, close or clone of the converter and not bad input, so they
  // must write nothing.
  if (reason > UCNV_IRREGULAR) return;
  static const UChar kFffd[] = {0xFFFD};
  *err = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, kFffd, 1, 0, err);
}

void decode_icu(std::string_view bytes, const char* name, std::string& out) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, decltype(&ucnv_close)> cnv(ucnv_open(name, &status), ucnv_close);
  if (U_FAILURE(status) || !cnv) {
    // No converter in this ICU build: every non-ASCII byte is an error.
    for (char c : bytes)
      append_utf8(out, static_cast<unsigned char>(c) < 0x80 ? static_cast<char32_t>(c) : kReplacement);
    return;
  }
  ucnv_setToUCallBack(cnv.get(), to_unicode_replacement, nullptr, nullptr, nullptr, &status);
  // Only a first guess at the size; the loop below doubles it when ICU reports an overflow.
  std::u16string units(bytes.size() * 2 + 16, u'\0');
  const char* src = bytes.data();
  const char* src_end = bytes.data() + bytes.size();
  std::size_t written = 0;
  for (;;) {
    // Both pointers are worked out again on each pass, because resize may move the storage. src
    // and written keep their progress, so conversion resumes where it stopped.
    UChar* target = reinterpret_cast<UChar*>(units.data()) + written;
    UChar* target_end = reinterpret_cast<UChar*>(units.data()) + units.size();
    status = U_ZERO_ERROR;
    // The whole input is supplied at once, so flush is set and a sequence cut off at the end is
    // reported as an error.
    ucnv_toUnicode(cnv.get(), &target, target_end, &src, src_end, nullptr, /*flush=*/true, &status);
    written = static_cast<std::size_t>(target - reinterpret_cast<UChar*>(units.data()));
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      units.resize(units.size() * 2);
      continue;
    }
    break;
  }
  units.resize(written);
  std::string le;
  le.reserve(units.size() * 2);
  for (char16_t u : units) {
    // The low byte goes first whatever the host's byte order, to suit the little-endian call
    // below: 0x20AC becomes AC 20.
    le.push_back(static_cast<char>(u & 0xFF));
    le.push_back(static_cast<char>(u >> 8));
  }
  decode_utf16(le, false, out);
}

}  // namespace

// Chooses one to four bytes by the size of cp: U+20AC becomes E2 82 AC. Surrogates and values
// above U+10FFFF are not filtered here, so callers must pass valid code points.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// bytes_needed_ is 0 between characters; otherwise it counts the continuation bytes the lead byte
// asked for. Since this state lives in the object, a character may be split across pieces at any
// byte.
void Utf8StreamDecoder::push(std::string_view piece, std::string& out) {
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const auto byte = static_cast<unsigned char>(piece[i]);
    if (bytes_needed_ == 0) {
      if (byte <= 0x7F) {
        out.push_back(static_cast<char>(byte));
      } else if (byte >= 0xC2 && byte <= 0xDF) {
        bytes_needed_ = 1;
        code_point_ = byte & 0x1F;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        // The narrower range for the second byte rules out overlong forms after E0 and surrogates
        // after ED.
        if (byte == 0xE0) lower_ = 0xA0;
        if (byte == 0xED) upper_ = 0x9F;
        bytes_needed_ = 2;
        code_point_ = byte & 0xF;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        // Likewise F0 may not start an overlong form, and F4 may not go beyond U+10FFFF.
        if (byte == 0xF0) lower_ = 0x90;
        if (byte == 0xF4) upper_ = 0x8F;
        bytes_needed_ = 3;
        code_point_ = byte & 0x7;
      } else {
        // A stray continuation byte, C0, C1 or anything from F5 up cannot start a character, so
        // each is one error.
        append_utf8(out, kReplacement);
      }
      continue;
    }
    if (byte < lower_ || byte > upper_) {
      // The maximal subpart so far is one error; the byte is read again.
      code_point_ = 0;
      bytes_needed_ = bytes_seen_ = 0;
      lower_ = 0x80;
      upper_ = 0xBF;
      append_utf8(out, kReplacement);
      // At index 0 this wraps around and the loop's ++i brings it back to 0. The state is already
      // cleared, so the byte is now read as a possible lead and cannot loop here again.
      --i;
      continue;
    }
    // The special ranges apply only to the byte right after the lead, so the normal one returns
    // here.
    lower_ = 0x80;
    upper_ = 0xBF;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    code_point_ = (code_point_ << 6) | (byte & 0x3F);
    if (++bytes_seen_ != bytes_needed_) continue;
    append_utf8(out, code_point_);
    code_point_ = 0;
    bytes_needed_ = bytes_seen_ = 0;
  }
}

// A sequence still open at the end is one error. The state is then reset, so the decoder can start
// on a new stream.
void Utf8StreamDecoder::finish(std::string& out) {
  if (bytes_needed_ != 0) append_utf8(out, kReplacement);
  *this = Utf8StreamDecoder{};
}

std::optional<Encoding> encoding_for_label(std::string_view label) {
  while (!label.empty() && is_ascii_ws(label.front())) label.remove_prefix(1);
  while (!label.empty() && is_ascii_ws(label.back())) label.remove_suffix(1);
  const std::string lower = ascii::lower(label);
  const auto* begin = detail::kLabels;
  const auto* end = detail::kLabels + detail::kLabelCount;
  // The binary search depends on kLabels being sorted in strcmp order and written in lower case.
  const auto* it = std::lower_bound(begin, end, lower, [](const detail::LabelEntry& e, const std::string& key) {
    return std::strcmp(e.label, key.c_str()) < 0;
  });
  // lower_bound returns the first label not below the key, so an unknown label still lands on an
  // entry and equality must be checked.
  if (it == end || lower != it->label) return std::nullopt;
  return it->encoding;
}

std::string_view encoding_name(Encoding encoding) {
  for (std::size_t i = 0; i < detail::kNameCount; ++i)
    if (detail::kNames[i].encoding == encoding) return detail::kNames[i].name;
  return {};
}

std::string decode_without_bom(std::string_view bytes, Encoding encoding) {
  std::string out;
  switch (encoding) {
    case Encoding::kUTF8: return text::to_utf8_lossy(bytes);
    case Encoding::kUTF16LE: decode_utf16(bytes, false, out); return out;
    case Encoding::kUTF16BE: decode_utf16(bytes, true, out); return out;
    case Encoding::kReplacement:
      // The whole input is one error; an empty input decodes to nothing.
      if (!bytes.empty()) append_utf8(out, kReplacement);
      return out;
    case Encoding::kXUserDefined:
      for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        // The upper half maps to a private range: 0x80 becomes U+F780 and 0xFF becomes U+F7FF.
        append_utf8(out, b < 0x80 ? char32_t{b} : char32_t{0xF780u + b - 0x80u});
      }
      return out;
    default: break;
  }
  // The table holds only the upper 128 bytes, so byte 0x80 is entry 0. An entry of 0 marks an
  // unmapped byte, which becomes U+FFFD.
  if (const char16_t* index = single_byte_index(encoding)) {
    out.reserve(bytes.size());
    for (char c : bytes) {
      auto b = static_cast<unsigned char>(c);
      if (b < 0x80) out.push_back(c);
      else append_utf8(out, index[b - 0x80] ? char32_t{index[b - 0x80]} : kReplacement);
    }
    return out;
  }
  decode_icu(bytes, icu_converter_name(encoding), out);
  return out;
}

std::string decode(std::string_view bytes, Encoding fallback) {
  // The mark is removed before decoding and wins over fallback. Input shorter than a mark gives a
  // shorter substr that simply does not match.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return decode_without_bom(bytes.substr(3), Encoding::kUTF8);
  if (bytes.substr(0, 2) == "\xFE\xFF") return decode_without_bom(bytes.substr(2), Encoding::kUTF16BE);
  if (bytes.substr(0, 2) == "\xFF\xFE") return decode_without_bom(bytes.substr(2), Encoding::kUTF16LE);
  return decode_without_bom(bytes, fallback);
}

}  // namespace ovd::net
