// Reading a fuzzer's input as the pieces a target needs: bytes, small
// numbers and texts split off the front, the rest as one text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace ovd::fuzz {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

  bool empty() const { return rest_.empty(); }
  // One byte, 0 when none is left.
  std::uint8_t byte() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  // A text up to the next NUL byte (which is dropped), or all that is left.
  std::string_view text() {
    const auto nul = rest_.find('\0');
    const std::string_view t = rest_.substr(0, nul);
    rest_.remove_prefix(nul == std::string_view::npos ? rest_.size() : nul + 1);
    return t;
  }
  std::string_view rest() {
    const std::string_view t = rest_;
    rest_ = {};
    return t;
  }

 private:
  std::string_view rest_;
};

// A broken property: the input that shows it is kept by libFuzzer.
[[noreturn]] inline void broken(const char* property) {
  __builtin_printf("property broken: %s\n", property);
  std::abort();
}

}  // namespace ovd::fuzz
