// Character-set decoding as the WHATWG Encoding Standard defines it.
//
// Labels resolve through the standard's label table; the decode algorithm
// sniffs a byte-order mark (which overrides the label and is removed), and
// every decoder replaces malformed input with U+FFFD, so decoding never
// fails. UTF-8, UTF-16 and the single-byte encodings (tables generated from
// the standard's index files) are exact; the multi-byte legacy encodings go
// through ICU converters. Output is always UTF-8. Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ovd::net {

enum class Encoding {
#include "lib/net/encoding_ids.inc"
};

// Trims ASCII whitespace, lower-cases ASCII and looks the label up;
// nullopt for a label the standard does not define.
std::optional<Encoding> encoding_for_label(std::string_view label);

// The standard's name ("UTF-8", "windows-1252", ...).
std::string_view encoding_name(Encoding encoding);

// The standard's "decode": a leading EF BB BF, FF FE or FE FF selects UTF-8,
// UTF-16LE or UTF-16BE and is dropped; otherwise `fallback` decodes.
std::string decode(std::string_view bytes, Encoding fallback);

// Decodes with exactly one encoding, no byte-order mark handling.
std::string decode_without_bom(std::string_view bytes, Encoding encoding);

// The UTF-8 decoder over a byte stream that arrives in pieces: a sequence
// split between two pieces decodes whole, malformed input becomes U+FFFD
// (one per maximal subpart), exactly as if the pieces had been one input.
class Utf8StreamDecoder {
 public:
  // Appends the text decoded so far to out; an unfinished trailing sequence
  // is kept for the next piece.
  void push(std::string_view piece, std::string& out);
  // End of input: an unfinished sequence becomes one U+FFFD.
  void finish(std::string& out);

 private:
  char32_t code_point_ = 0;
  int bytes_seen_ = 0;
  int bytes_needed_ = 0;
  unsigned char lower_ = 0x80;
  unsigned char upper_ = 0xBF;
};

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t cp);

}  // namespace ovd::net
