// Splitting a Server-Sent Events body into the chat stream's data lines.
//
// The body is decoded as one continuous UTF-8 stream (a character split
// between two pieces decodes whole; malformed bytes become U+FFFD). Each
// line ends at LF and is trimmed of Unicode White_Space at both ends (so CRLF
// and indented lines work). Empty lines are skipped, "data: [DONE]" ends the
// stream (nothing after it counts), a line starting "data: " (with the
// space) yields the rest after those 6 bytes, every other line ("event:",
// "id:", comments, "data:" without the space) is ignored. A last line
// without LF is never yielded. Pure; one splitter per stream, one thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/net/encoding.hpp"

namespace ovd::net {

struct SseItem {
  enum class Kind { kChunk, kDone };
  Kind kind;
  std::string data;  // the chunk text; empty for kDone
};

class SseLineSplitter {
 public:
  // Feeds one received piece and appends what its complete lines yield, in
  // order. After a kDone item nothing more is ever yielded.
  void push(std::string_view piece, std::vector<SseItem>& out);
  bool done() const { return done_; }

 private:
  Utf8StreamDecoder decoder_;
  std::string buffer_;  // decoded text not yet ended by LF
  bool done_ = false;
};

// Trims Unicode White_Space from both ends of UTF-8 text.
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace ovd::net
