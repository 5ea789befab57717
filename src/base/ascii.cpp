#include "base/ascii.hpp"

#include <cstdint>

namespace ovd::ascii {

bool is_ascii(std::string_view bytes) {
  std::size_t i = 0;
  std::uint64_t any = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t w;
    __builtin_memcpy(&w, bytes.data() + i, 8);
    any |= w;
  }
  for (; i < bytes.size(); ++i) any |= static_cast<unsigned char>(bytes[i]);
  return (any & 0x8080808080808080ULL) == 0;
}

void lower_into(std::string_view bytes, std::string& out) {
  out.resize(bytes.size());
  const char* in = bytes.data();
  char* o = out.data();
  std::size_t i = 0;
  // Eight bytes at a time: a byte gets 0x20 added when it lies in 'A'..'Z';
  // bytes with the high bit set are left alone.
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t w;
    __builtin_memcpy(&w, in + i, 8);
    const std::uint64_t low7 = w & (0x7F * kOnes);
    const std::uint64_t ge_a = low7 + (0x80 - 'A') * kOnes;      // high bit set when >= 'A'
    const std::uint64_t gt_z = low7 + (0x80 - 'Z' - 1) * kOnes;  // high bit set when > 'Z'
    const std::uint64_t upper = (ge_a & ~gt_z & ~w) & (0x80 * kOnes);
    w |= upper >> 2;
    __builtin_memcpy(o + i, &w, 8);
  }
  for (; i < bytes.size(); ++i) o[i] = to_lower(in[i]);
}

std::string lower(std::string_view bytes) {
  std::string out;
  lower_into(bytes, out);
  return out;
}

std::string upper(std::string_view bytes) {
  std::string out(bytes);
  for (char& c : out) c = to_upper(c);
  return out;
}

}  // namespace ovd::ascii
