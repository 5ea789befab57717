#include "base/secret.hpp"

namespace ovd {

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  // Every byte of the longer text is read whatever the lengths; only the
  // lengths themselves are not secret.
  const std::size_t n = a.size() > b.size() ? a.size() : b.size();
  unsigned difference = a.size() == b.size() ? 0U : 1U;
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0U;
    const auto y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0U;
    difference |= x ^ y;
  }
  return difference == 0;
}

}  // namespace ovd
