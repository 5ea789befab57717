#include "lib/net/sse.hpp"

namespace ovd::net {
namespace {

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

std::string_view trim_unicode_whitespace(std::string_view text) {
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

void SseLineSplitter::push(std::string_view piece, std::vector<SseItem>& out) {
  if (done_) return;
  decoder_.push(piece, buffer_);
  std::size_t start = 0;
  for (;;) {
    auto lf = buffer_.find('\n', start);
    if (lf == std::string::npos) break;
    auto line = trim_unicode_whitespace(std::string_view(buffer_).substr(start, lf - start));
    start = lf + 1;
    if (line.empty()) continue;
    if (line == "data: [DONE]") {
      out.push_back({SseItem::Kind::kDone, {}});
      done_ = true;
      buffer_.clear();
      return;
    }
    if (line.size() >= 6 && line.substr(0, 6) == "data: ") out.push_back({SseItem::Kind::kChunk, std::string(line.substr(6))});
  }
  buffer_.erase(0, start);
}

}  // namespace ovd::net
