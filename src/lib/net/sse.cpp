/*
 * Turns received pieces of an event stream into items: decoded text collects in buffer_, complete
 * lines are taken out at each LF, and the unfinished tail waits for the next call, until a done or
 * too-long item closes the splitter.
 */
#include "lib/net/sse.hpp"

#include "lib/text.hpp"

namespace ovd::net {
void SseLineSplitter::push(std::string_view piece, std::vector<SseItem>& out) {
  if (done_) return;
  decoder_.push(piece, buffer_);
  std::size_t start = 0;
  // The search resumes where the last piece's ended: what lies before holds no LF.
  for (std::size_t from = scanned_;;) {
    const auto lf = buffer_.find('\n', from);
    if (lf == std::string::npos) break;
    const auto line = text::trim_unicode_white_space(std::string_view(buffer_).substr(start, lf - start));
    start = from = lf + 1;
    if (line.empty()) continue;
    if (line == "data: [DONE]") {
      out.push_back({SseItem::Kind::kDone, {}});
      done_ = true;
      buffer_.clear();
      return;
    }
    if (line.size() >= 6 && line.substr(0, 6) == "data: ")
      out.push_back({SseItem::Kind::kChunk, std::string(line.substr(6))});
  }
  buffer_.erase(0, start);
  // The tail holds no LF, so the next search starts at its end: after "data: a" that is offset 7.
  scanned_ = buffer_.size();
  if (buffer_.size() > kMaxLineBytes) {
    out.push_back({SseItem::Kind::kTooLong,
                   "a line of the event stream is longer than " + std::to_string(kMaxLineBytes) + " bytes"});
    done_ = true;
    buffer_.clear();
  }
}

}  // namespace ovd::net
