// The generated tables behind encoding.hpp (encoding_tables.cpp, made by
// scripts/gen_encoding_tables.js). Internal to the net library.
#pragma once

#include <cstddef>

#include "lib/net/encoding.hpp"

namespace ovd::net::detail {

struct SingleByteTable {
  Encoding encoding;
  const char16_t* index;  // 128 entries for bytes 0x80..0xFF; 0 = unmapped
};

struct LabelEntry {
  const char* label;
  Encoding encoding;
};

struct NameEntry {
  Encoding encoding;
  const char* name;
};

extern const SingleByteTable kSingleByteTables[];
extern const std::size_t kSingleByteTableCount;
extern const LabelEntry kLabels[];  // sorted by label
extern const std::size_t kLabelCount;
extern const NameEntry kNames[];
extern const std::size_t kNameCount;

}  // namespace ovd::net::detail
