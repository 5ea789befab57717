// Splitting a Server-Sent Events body into the chat stream's data lines.
//
// The body is decoded as one continuous UTF-8 stream (a character split
// between two pieces decodes whole; malformed bytes become U+FFFD). Each
// line ends at LF and is trimmed of Unicode White_Space at both ends (so CRLF
// and indented lines work). Empty lines are skipped, "data: [DONE]" ends the
// stream (nothing after it counts), a line starting "data: " (with the
// space) yields the rest after those 6 bytes, every other line ("event:",
// "id:", comments, "data:" without the space) is ignored. A last line
// without LF is never yielded. A line longer than kMaxLineBytes ends the
// stream with a kTooLong item: the server is not speaking the protocol, and
// the splitter would otherwise hold it all. Each piece is scanned once, so
// a long line costs time in proportion to its length. Pure; one splitter
// per stream, one thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lib/net/encoding.hpp"

namespace ovd::net {

inline constexpr std::size_t kMaxLineBytes = 16 * 1024 * 1024;

struct SseItem {
  enum class Kind { kChunk, kDone, kTooLong };
  Kind kind;
  std::string data;  // the chunk text; for kTooLong the description; empty for kDone
};

class SseLineSplitter {
 public:
  // Feeds one received piece and appends what its complete lines yield, in
  // order. After a kDone or kTooLong item nothing more is ever yielded.
  void push(std::string_view piece, std::vector<SseItem>& out);
  bool done() const { return done_; }

 private:
  Utf8StreamDecoder decoder_;
  std::string buffer_;       // decoded text not yet ended by LF
  std::size_t scanned_ = 0;  // buffer_ holds no LF before this offset
  bool done_ = false;
};

}  // namespace ovd::net
