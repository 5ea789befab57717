// Scripted answers: what a test queues for an endpoint through the control
// port, read from JSON (the members are listed in main.cpp), and how an
// answer's stream is played.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "routes.hpp"

namespace ovd::standin {

enum class AnswerKind {
  kReply,   // status, headers, body
  kStream,  // status, headers, then pieces
  kPass,    // the default handler answers (after the delay)
  kHang,    // no answer at all until the client leaves or a reset
  kDrop,    // the connection is closed without an answer
};

// How a stream ends after its last piece.
enum class StreamEnd {
  kDone,   // "data: [DONE]", then the body ends
  kClose,  // the body ends without [DONE]
  kDrop,   // the connection is cut (the chunked body never ends)
  kHang,   // nothing more until the client leaves or a reset
};

struct StreamPiece {
  enum class Kind {
    kText,  // an OpenAI chunk whose delta carries the text
    kData,  // "data: " + the text + a blank line
    kRaw,   // the bytes as given
  };
  Kind kind = Kind::kText;
  std::string content;
  std::chrono::milliseconds gap{0};  // before the piece
  // A text chunk that carries "sent_at_ms", the wall clock (ms since the
  // epoch) as it is written, for measures of the way to the screen.
  bool stamped = false;
};

struct StreamScript {
  std::vector<StreamPiece> pieces;
  StreamEnd end = StreamEnd::kDone;
};

// Conditions on a request; an answer plays only for a request meeting all.
struct Match {
  std::vector<std::pair<std::string, std::string>> query;    // decoded parameter equals
  std::vector<std::pair<std::string, std::string>> headers;  // header equals (name ignoring case)
  std::optional<std::string> body_contains;
  bool accepts(const httplib::Request& req, const std::string& query_text) const;
};

struct Answer {
  AnswerKind kind = AnswerKind::kReply;
  int status = 200;
  // In order; a null value removes a header the stand-in would add.
  std::vector<std::pair<std::string, std::optional<std::string>>> headers;
  std::optional<std::string> body;  // bytes
  std::string content_type;         // empty: by the body's kind
  std::optional<std::string> etag;
  std::chrono::milliseconds delay{0};
  StreamScript stream;
  bool auth = false;         // 401 first unless the bearer is one the stand-in accepts
  bool orva_headers = true;  // a 2xx answer on the proxy carries the X-Orva-* set
  Match when;
  int times = 1;
  bool forever = false;
  Json source;  // as the test gave it
};

// Throws std::invalid_argument naming the first bad member.
Answer parse_answer(const Json& json);

// Per-endpoint queues. Not thread-safe: used under the stand-in's lock.
class Scripts {
 public:
  void add(const EndpointKey& key, std::vector<Answer> answers, bool replace);
  // The first answer queued for key (else for the key with role "*") that
  // accepts req; it leaves its queue once it has played `times` times.
  std::optional<Answer> take(const EndpointKey& key, const httplib::Request& req, const std::string& query);
  // {"METHOD role /path": [answers as given, with the plays left]}.
  Json snapshot() const;
  void clear() { queues_.clear(); }

 private:
  std::map<EndpointKey, std::deque<Answer>> queues_;
};

// Plays a stream as the answer of x: the status, the headers already set on
// x.res, Content-Type "text/event-stream" unless content_type says
// otherwise. Text pieces name `model`.
void serve_stream(const Exchange& x, int status, const StreamScript& stream, const std::string& content_type,
                  const std::string& model);

// One OpenAI chat-completion chunk as an SSE event.
std::string openai_chunk(const std::string& text, const std::string& model, std::uint64_t number,
                         std::optional<std::int64_t> sent_at_ms = std::nullopt);

}  // namespace ovd::standin
