/*
 * Reads scripted answers from JSON, queues them by endpoint and plays streams. parse_answer()
 * checks one answer and throws std::invalid_argument at the first fault, Scripts holds the queues,
 * and take() hands out the first queued answer whose conditions fit the request, counting down its
 * plays. serve_stream() turns a stream script into a chunked response whose pieces are written
 * after the handler has returned. For that reason the stream works on its own copies of the script
 * and of the request's number.
 */
#include "script.hpp"

#include <stdexcept>

#include "codec.hpp"
#include "https_standin.hpp"

namespace ovd::standin {
namespace {

using std::chrono::milliseconds;

[[noreturn]] void bad(const std::string& what) { throw std::invalid_argument(what); }

// Used for times in milliseconds. The upper bound, 24 hours, keeps the value well inside the range
// of int, so get<int>() cannot cut it short.
int non_negative_int(const Json& v, const std::string& name) {
  if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 86'400'000)
    bad(name + " must be a whole number from 0");
  return v.get<int>();
}

// Refuses a misspelt member, which would otherwise be ignored and leave a test running with a
// default it did not ask for. The object must be checked to be one before this is called.
void only_members(const Json& object, std::initializer_list<std::string_view> allowed, const std::string& where) {
  for (const auto& [name, _] : object.items()) {
    bool known = false;
    for (auto a : allowed) known = known || a == name;
    if (!known) bad("unknown member \"" + name + "\" in " + where);
  }
}

std::vector<std::pair<std::string, std::string>> text_pairs(const Json& v, const std::string& name) {
  if (!v.is_object()) bad(name + " must be an object of texts");
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& [k, value] : v.items()) {
    if (!value.is_string()) bad(name + "." + k + " must be a text");
    out.emplace_back(k, value.get<std::string>());
  }
  return out;
}

// A bare text is short for {"text": …} with the stream's own gap. An object may set its own
// gap_ms, which replaces the default for that piece alone.
StreamPiece parse_piece(const Json& v, milliseconds default_gap) {
  StreamPiece p;
  p.gap = default_gap;
  if (v.is_string()) {
    p.content = v.get<std::string>();
    return p;
  }
  if (!v.is_object()) bad("a stream piece must be a text or an object");
  only_members(v, {"text", "data", "raw", "gap_ms", "stamp"}, "a stream piece");
  // Counted and not stopped at the first match, so that {"text": "a", "raw": "b"} is refused
  // instead of one of them being dropped.
  int kinds = 0;
  for (auto [name, kind] : {std::pair{"text", StreamPiece::Kind::kText}, std::pair{"data", StreamPiece::Kind::kData},
                            std::pair{"raw", StreamPiece::Kind::kRaw}}) {
    if (!v.contains(name)) continue;
    if (!v[name].is_string()) bad(std::string("stream piece ") + name + " must be a text");
    p.kind = kind;
    p.content = v[name].get<std::string>();
    ++kinds;
  }
  if (kinds != 1) bad("a stream piece needs exactly one of text, data, raw");
  if (v.contains("gap_ms")) p.gap = milliseconds(non_negative_int(v["gap_ms"], "gap_ms"));
  if (v.contains("stamp")) {
    if (!v["stamp"].is_boolean()) bad("stream piece stamp must be true or false");
    // Only a text piece is turned into a chunk object that has room for a time; data and raw
    // pieces are sent as given. The check looks at the member's presence, so "stamp": false on a
    // raw piece is refused too.
    if (p.kind != StreamPiece::Kind::kText) bad("only a text piece can be stamped");
    p.stamped = v["stamp"].get<bool>();
  }
  return p;
}

StreamScript parse_stream(const Json& v) {
  if (!v.is_object()) bad("stream must be an object");
  only_members(v, {"pieces", "gap_ms", "end"}, "stream");
  StreamScript s;
  // Read before the pieces, whatever the order in the JSON, because each piece needs it as its
  // default.
  const milliseconds gap(v.contains("gap_ms") ? non_negative_int(v["gap_ms"], "gap_ms") : 0);
  if (v.contains("pieces")) {
    if (!v["pieces"].is_array()) bad("stream.pieces must be a list");
    for (const auto& p : v["pieces"]) s.pieces.push_back(parse_piece(p, gap));
  }
  if (v.contains("end")) {
    // A value that is not a text ends in the same error as an unknown word.
    const std::string end = v["end"].is_string() ? v["end"].get<std::string>() : "";
    if (end == "done") s.end = StreamEnd::kDone;
    else if (end == "close") s.end = StreamEnd::kClose;
    else if (end == "drop") s.end = StreamEnd::kDrop;
    else if (end == "hang") s.end = StreamEnd::kHang;
    else bad("stream.end must be \"done\", \"close\", \"drop\" or \"hang\"");
  }
  return s;
}

}  // namespace

// Members are read in a fixed order that some later steps rely on: the kind is settled before the
// bodies and the stream are looked at, and content_type comes after json.
Answer parse_answer(const Json& v) {
  if (!v.is_object()) bad("an answer must be an object");
  only_members(v,
               {"status", "headers", "body", "json", "body_base64", "content_type", "etag", "delay_ms", "stream",
                "pass", "hang", "drop", "auth", "orva_headers", "when", "times", "forever"},
               "an answer");
  Answer a;
  // The source is kept as received, so that a snapshot can show the answer in the words of the
  // test that queued it.
  a.source = v;
  int kinds = 0;
  for (auto [name, kind] : {std::pair{"stream", AnswerKind::kStream}, std::pair{"pass", AnswerKind::kPass},
                            std::pair{"hang", AnswerKind::kHang}, std::pair{"drop", AnswerKind::kDrop}}) {
    if (!v.contains(name)) continue;
    // The three flags are accepted only as true: "hang": false is an error, not a way to leave it
    // out. A stream carries an object, which is checked further down.
    if (kind != AnswerKind::kStream && v[name] != true) bad(std::string(name) + " must be true");
    a.kind = kind;
    ++kinds;
  }
  if (kinds > 1) bad("at most one of stream, pass, hang, drop");
  int bodies = 0;
  if (v.contains("body")) {
    if (!v["body"].is_string()) bad("body must be a text (use json for a JSON value)");
    a.body = v["body"].get<std::string>();
    ++bodies;
  }
  if (v.contains("json")) {
    // Invalid UTF-8 is replaced, so a value from a test does not make dump() throw. The content
    // type set next is only a default, which an explicit content_type overrides below.
    a.body = v["json"].dump(-1, ' ', false, Json::error_handler_t::replace);
    a.content_type = "application/json";
    ++bodies;
  }
  if (v.contains("body_base64")) {
    // A value that is not a text and a text that does not decode both end up empty here and share
    // one error.
    auto bytes = v["body_base64"].is_string() ? from_base64(v["body_base64"].get<std::string>()) : std::nullopt;
    if (!bytes) bad("body_base64 must be base64 text");
    a.body = std::move(*bytes);
    ++bodies;
  }
  if (bodies > 1) bad("at most one of body, json, body_base64");
  // Checked after all three body forms, so a body beside a stream, pass, hang or drop is refused
  // whichever form it has.
  if (bodies && a.kind != AnswerKind::kReply) bad("a body goes only with a plain reply");
  if (v.contains("status")) {
    if (!v["status"].is_number_integer() || v["status"] < 100 || v["status"] > 599)
      bad("status must be a whole number from 100 to 599");
    a.status = v["status"].get<int>();
  }
  if (v.contains("headers")) {
    if (!v["headers"].is_object()) bad("headers must be an object");
    for (const auto& [name, value] : v["headers"].items()) {
      // A null is stored as a name without a value, which stays distinct from an empty text. A
      // list adds one entry per text under the same name, so ["a", "b"] gives two headers and an
      // empty list none.
      if (value.is_null()) a.headers.emplace_back(name, std::nullopt);
      else if (value.is_string()) a.headers.emplace_back(name, value.get<std::string>());
      else if (value.is_array()) {
        for (const auto& each : value) {
          if (!each.is_string()) bad("headers." + name + " must hold texts");
          a.headers.emplace_back(name, each.get<std::string>());
        }
      } else bad("headers." + name + " must be a text, a list of texts or null");
    }
  }
  if (v.contains("content_type")) {
    if (!v["content_type"].is_string() || v["content_type"].get<std::string>().empty())
      bad("content_type must be a non-empty text");
    a.content_type = v["content_type"].get<std::string>();
  }
  if (v.contains("etag")) {
    if (!v["etag"].is_string()) bad("etag must be a text");
    a.etag = v["etag"].get<std::string>();
  }
  if (v.contains("delay_ms")) a.delay = milliseconds(non_negative_int(v["delay_ms"], "delay_ms"));
  if (a.kind == AnswerKind::kStream) a.stream = parse_stream(v["stream"]);
  // Pointers to the answer's own fields let one loop check and set all three; a member that is
  // absent leaves its default in place.
  for (auto [name, flag] :
       {std::pair{"auth", &a.auth}, std::pair{"orva_headers", &a.orva_headers}, std::pair{"forever", &a.forever}}) {
    if (!v.contains(name)) continue;
    if (!v[name].is_boolean()) bad(std::string(name) + " must be true or false");
    *flag = v[name].get<bool>();
  }
  if (v.contains("times")) {
    // 0 is refused because take() counts down before it compares with 0, so an answer must start
    // with at least one play.
    if (!v["times"].is_number_integer() || v["times"] < 1) bad("times must be a whole number from 1");
    a.times = v["times"].get<int>();
  }
  if (v.contains("when")) {
    const auto& w = v["when"];
    if (!w.is_object()) bad("when must be an object");
    only_members(w, {"query", "headers", "body_contains"}, "when");
    if (w.contains("query")) a.when.query = text_pairs(w["query"], "when.query");
    if (w.contains("headers")) a.when.headers = text_pairs(w["headers"], "when.headers");
    if (w.contains("body_contains")) {
      if (!w["body_contains"].is_string()) bad("when.body_contains must be a text");
      a.when.body_contains = w["body_contains"].get<std::string>();
    }
  }
  return a;
}

// All the conditions given must hold, and an answer without any accepts each request for its
// endpoint.
bool Match::accepts(const httplib::Request& req, const std::string& query_text) const {
  if (!query.empty()) {
    httplib::Params params;
    httplib::detail::parse_query_text(query_text, params);
    for (const auto& [k, v] : query) {
      // A name may occur more than once in a query, and one equal value is enough: "a=1&a=2"
      // satisfies a = 2.
      auto range = params.equal_range(k);
      bool found = false;
      for (auto it = range.first; it != range.second; ++it) found = found || it->second == v;
      if (!found) return false;
    }
  }
  for (const auto& [k, v] : headers)
    if (!req.has_header(k) || req.get_header_value(k) != v) return false;
  // The text is searched for in the raw body, so for a JSON body the spacing and escapes have to
  // match what the client sent.
  return !body_contains || req.body.find(*body_contains) != std::string::npos;
}

// Appends behind the answers already queued unless replace is set. Replacing with an empty list
// removes the endpoint's answers, and the empty queue goes too, so that a snapshot lists only
// endpoints with something left to play.
void Scripts::add(const EndpointKey& key, std::vector<Answer> answers, bool replace) {
  auto& queue = queues_[key];
  if (replace) queue.clear();
  for (auto& a : answers) queue.push_back(std::move(a));
  if (queue.empty()) queues_.erase(key);
}

std::optional<Answer> Scripts::take(const EndpointKey& key, const httplib::Request& req, const std::string& query) {
  // The exact role goes first. The "*" queue is asked when the exact one is missing, and also when
  // none of its answers accepts the request.
  for (const auto& k : {key, EndpointKey{key.method, "*", key.path}}) {
    auto it = queues_.find(k);
    if (it == queues_.end()) continue;
    auto& queue = it->second;
    for (auto a = queue.begin(); a != queue.end(); ++a) {
      // An answer that does not fit is passed over and stays queued, so a conditional answer at
      // the front does not block those behind it.
      if (!a->when.accepts(req, query)) continue;
      // Copied before the count goes down, because the erase below may destroy the queued one.
      Answer played = *a;
      // With times = 2 the first play leaves 1 and the second reaches 0 and removes the answer.
      // The test on forever comes first, so such an answer is not counted down and keeps hiding
      // later answers that would accept the same requests.
      if (!a->forever && --a->times == 0) queue.erase(a);
      // This ends the life of queue and of the key's entry, so nothing but the return may follow.
      if (queue.empty()) queues_.erase(it);
      return played;
    }
  }
  return std::nullopt;
}

Json Scripts::snapshot() const {
  Json out = Json::object();
  for (const auto& [key, queue] : queues_) {
    Json list = Json::array();
    for (const auto& a : queue) {
      Json entry = a.source;
      // Null stands for an answer that plays forever; otherwise the number is what remains, not
      // what the script first asked for.
      entry["plays_left"] = a.forever ? Json(nullptr) : Json(a.times);
      list.push_back(std::move(entry));
    }
    out[key.text()] = std::move(list);
  }
  return out;
}

// Makes one server-sent event. JSON escapes line breaks within the text, so the object stays on a
// single data line, and the blank line after it ends the event.
std::string openai_chunk(const std::string& text, const std::string& model, std::uint64_t number,
                         std::optional<std::int64_t> sent_at_ms) {
  Json c = {
      {"id", "chatcmpl-standin-" + std::to_string(number)},
      {"object", "chat.completion.chunk"},
      {"created",
       std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count()},
      {"model", model},
      {"choices", Json::array({{{"index", 0}, {"delta", {{"content", text}}}, {"finish_reason", nullptr}}})}};
  if (sent_at_ms) c["sent_at_ms"] = *sent_at_ms;
  return "data: " + c.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n\n";
}

void serve_stream(const Exchange& x, int status, const StreamScript& stream, const std::string& content_type,
                  const std::string& model) {
  // A stamped piece keeps its text: its chunk is made as it is written.
  struct Written {
    testing::Piece piece;
    std::optional<std::string> stamped_text;
  };
  std::vector<Written> pieces;
  for (const auto& p : stream.pieces) {
    switch (p.kind) {
      case StreamPiece::Kind::kText:
        // The bytes stay empty for now, because the chunk must carry the time of its sending,
        // which is not known before the gap has passed.
        if (p.stamped) pieces.push_back({{"", p.gap}, p.content});
        else pieces.push_back({{openai_chunk(p.content, model, x.number), p.gap}, std::nullopt});
        break;
      case StreamPiece::Kind::kData:
        pieces.push_back({{"data: " + p.content + "\n\n", p.gap}, std::nullopt});
        break;
      case StreamPiece::Kind::kRaw:
        pieces.push_back({{p.content, p.gap}, std::nullopt});
        break;
    }
  }
  // Added as one more piece without a gap of its own, so the writing loop needs no special case
  // for it.
  if (stream.end == StreamEnd::kDone) pieces.push_back({{"data: [DONE]\n\n"}, std::nullopt});
  x.res.status = status;
  // A value set earlier, for instance by a script's headers, is left alone.
  if (!x.res.has_header("Cache-Control")) x.res.set_header("Cache-Control", "no-cache");
  // A pointer to the server is captured in place of x, which may be gone when the provider runs.
  // The server itself has to outlive the stream.
  const auto* https = &x.https;
  // Found now, while the handler runs: a hanging stream ends when the client leaves.
  const int socket = stream.end == StreamEnd::kHang ? https->connection_socket(x.req) : -1;
  x.res.set_chunked_content_provider(
      content_type.empty() ? "text/event-stream" : content_type,
      [https, socket, give_up = x.give_up, pieces = std::move(pieces), end = stream.end, model, number = x.number](
          std::size_t, httplib::DataSink& sink) {
        for (const auto& p : pieces) {
          // The gap comes before its piece, so the first piece can be delayed too. A wait cut
          // short or a client that has left ends the stream at once.
          if (!https->wait(p.piece.gap, give_up) || !sink.is_writable()) return false;
          // The time is read here, after the wait, so a client that subtracts it from its own
          // clock measures the delivery and not the gap.
          const std::string bytes =
              p.stamped_text ? openai_chunk(*p.stamped_text, model, number,
                                            std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::system_clock::now().time_since_epoch())
                                                .count())
                             : p.piece.bytes;
          if (!sink.write(bytes.data(), bytes.size())) return false;
        }
        switch (end) {
          case StreamEnd::kDone:
          case StreamEnd::kClose:
            // Writes the closing chunk, so the client sees a complete body. Both ends come here:
            // "done" has already sent its [DONE] event as a piece, and "close" finishes without
            // one.
            sink.done();
            return true;
          case StreamEnd::kDrop:
            return false;  // no last chunk: the client sees a broken body
          case StreamEnd::kHang:
            // Keeps the connection open and silent until the client leaves or held answers are
            // ended; returning false then breaks the body off without a closing chunk.
            https->hold(socket, give_up);
            return false;
        }
        return false;
      });
}

}  // namespace ovd::standin
