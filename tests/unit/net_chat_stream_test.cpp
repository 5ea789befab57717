// stream_chat_request's body against the loopback stand-in: event order and
// payloads, errors, abort and the cut-off of a superseded stream.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <future>
#include <mutex>

#include "https_standin.hpp"
#include "lib/commands/chat_stream.hpp"
#include "lib/net/guards.hpp"
#include "no_app.hpp"

namespace ovd::commands {
namespace {

using namespace std::chrono_literals;
using testing::HttpsStandin;
using testing::Piece;
using Json = nlohmann::json;

// One call of the emitter. The generation tells streams apart and is higher for a newer one. A
// text payload keeps its JSON quotes, so the chunk 2 is stored as "2" with the quotes included.
struct Event {
  std::uint64_t generation;
  std::string name;
  std::string payload;  // JSON text
};

class Recorder {
 public:
  // The returned function holds a pointer to this recorder, so the recorder must outlive the
  // stream that emits into it.
  StreamEmitter emitter() {
    return [this](std::uint64_t g, const std::string& e, const std::string& p) {
      // The hook is copied under the lock but called after its release. The mutex is not
      // recursive, so a hook that asked the recorder for its events would otherwise deadlock.
      std::function<void(const Event&)> hook;
      {
        std::lock_guard lock(mutex_);
        events_.push_back({g, e, p});
        hook = on_event_;
      }
      cv_.notify_all();
      if (hook) hook(events_.back());
    };
  }
  // Stored without taking the mutex, so set it before the stream starts.
  void on_event(std::function<void(const Event&)> f) { on_event_ = std::move(f); }
  std::vector<Event> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // "headers", "chunk:<text>", "error:<json>", "done".
  std::vector<std::string> summary() {
    // Chunk and error payloads are JSON strings, and parsing takes off that outer layer. For an
    // error the text inside is JSON again and stays unparsed here. A done event with an unexpected
    // payload, or an unknown event name, is marked with a question mark so that the comparison
    // fails and shows it.
    std::vector<std::string> out;
    for (const auto& e : events()) {
      if (e.name == "chat-stream-headers") out.push_back("headers");
      else if (e.name == "chat-stream-chunk") out.push_back("chunk:" + Json::parse(e.payload).get<std::string>());
      else if (e.name == "chat-stream-error") out.push_back("error:" + Json::parse(e.payload).get<std::string>());
      else if (e.name == "chat-stream-done") out.push_back(e.payload == "\"\"" ? "done" : "done?" + e.payload);
      else out.push_back("?" + e.name);
    }
    return out;
  }
  void wait_for(std::size_t count) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, 10s, [&] { return events_.size() >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Event> events_;
  std::function<void(const Event&)> on_event_;
};

using V = std::vector<std::string>;

class ChatStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The flag is global to the process and may still be set by a test that aborted or was
    // refused.
    stream_abort_requested = false;
    auto& s = standin.server();
    // The five pieces become two chunks. "data: b" loses its CR, the comment line and "data:c"
    // without a space give nothing, [DONE] ends the stream, and the line after it is not emitted.
    // The note header has a value outside ASCII, which the headers event must leave out.
    s.Post("/v1/chat/completions", [this](const httplib::Request&, httplib::Response& res) {
      res.set_header("X-Orva-Tokens-Saved", "42");
      res.set_header("X-Orva-Note", "caf\xC3\xA9");
      testing::serve_pieces(
          standin, res,
          {{"data: {\"a\":1}\n\n"}, {"data: b\r\n"}, {": comment\ndata:c\n"}, {"data: [DONE]\n"}, {"data: after\n"}},
          "text/event-stream");
    });
    for (int status : {401, 402, 429}) {
      s.Post("/status/" + std::to_string(status), [status](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        if (status == 429) res.set_header("Retry-After", "30");
        res.set_content("{\"error\":{\"message\":\"n\xC3\xA5\"}}", "application/json");
      });
    }
    // Promises 100 bytes, writes 5 and then reports failure, so the error body ends before its
    // declared length.
    s.Post("/status-broken", [](const httplib::Request&, httplib::Response& res) {
      res.status = 503;
      res.set_content_provider(std::size_t{100}, "text/plain", [](std::size_t, std::size_t, httplib::DataSink& sink) {
        sink.write("short", 5);
        return false;
      });
    });
    // Forty pieces at 50 ms make about 2 seconds, long enough for a test to abort or replace the
    // stream midway.
    s.Post("/drip", [this](const httplib::Request&, httplib::Response& res) {
      std::vector<Piece> pieces;
      for (int i = 0; i < 40; ++i) pieces.push_back({"data: " + std::to_string(i) + "\n", 50ms});
      testing::serve_pieces(standin, res, std::move(pieces), "text/event-stream");
    });
    s.Post("/fast", [this](const httplib::Request&, httplib::Response& res) {
      testing::serve_pieces(standin, res, {{"data: x\n"}, {"data: y\n"}}, "text/event-stream");
    });
    // After one complete line come 17 pieces without a line end, 1048582 bytes each. Together they
    // are 17825894 bytes, which is above the bound of 16777216 for one line.
    s.Post("/endless-line", [this](const httplib::Request&, httplib::Response& res) {
      std::vector<Piece> pieces{{"data: a\n"}};
      for (int i = 0; i < 17; ++i) pieces.push_back({"data: " + std::string(1 << 20, 'x')});
      testing::serve_pieces(standin, res, std::move(pieces), "text/event-stream");
    });
    s.Post("/silence", [this](const httplib::Request&, httplib::Response& res) {
      testing::serve_silence(standin, res, "text/event-stream");
    });
    // Ends in the middle of a line, and "par" must not appear as a chunk.
    s.Post("/reset", [this](const httplib::Request&, httplib::Response& res) {
      testing::serve_pieces(standin, res, {{"data: one\n"}, {"data: par"}}, "text/event-stream", true);
    });
    // The two bytes of æ, C3 and A6, arrive in different pieces, so decoding piece by piece would
    // spoil the letter. The last line has no line end and is dropped.
    s.Post("/split-utf8", [this](const httplib::Request&, httplib::Response& res) {
      testing::serve_pieces(standin, res, {{"data: \xC3", 0ms}, {"\xA6\n", 30ms}, {"data: z"}}, "text/event-stream");
    });
    standin.start();
  }

  // The method is GET on purpose: the stream has to send a POST all the same, which the success
  // test reads from the server's log.
  ApiRequest request(const std::string& path, std::map<std::string, std::string> headers = {}) {
    return ApiRequest{standin.url(host, path), "GET", std::move(headers), std::string("{\"stream\":true}")};
  }
  // Returns when the stream is over, so a test can read the recorder straight afterwards.
  Result<void> run(const ApiRequest& req, Recorder& rec) {
    return run_chat_stream(req, standin.options({host}), rec.emitter());
  }
  // The 40-chunk drip on another thread, once its first chunk has arrived.
  std::future<Result<void>> start_drip(Recorder& rec) {
    // Shared pointers, because the recorder keeps the hook after this function has returned. The
    // exchange lets only the first chunk set the promise, as a second set_value would throw.
    auto started = std::make_shared<std::promise<void>>();
    auto signalled = std::make_shared<bool>(false);
    rec.on_event([started, signalled](const Event& e) {
      if (e.name == "chat-stream-chunk" && !std::exchange(*signalled, true)) started->set_value();
    });
    auto stream = std::async(std::launch::async, [this, &rec] { return run(request("/drip"), rec); });
    // From here on the drip is known to be running, so what a test does next meets a stream in
    // progress and not one still connecting.
    started->get_future().wait();
    return stream;
  }

  HttpsStandin standin;
  std::string host = net::allowed_hosts()[2];
};

TEST_F(ChatStreamTest, success_path_events_in_order) {
  Recorder rec;
  auto r = run(request("/v1/chat/completions", {{"Authorization", "Bearer k"}}), rec);
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(rec.summary(), (V{"headers", "chunk:{\"a\":1}", "chunk:b", "done"}));
  auto headers = Json::parse(rec.events()[0].payload);
  EXPECT_EQ(headers.at("x-orva-tokens-saved"), "42");
  EXPECT_FALSE(headers.contains("x-orva-note"));
  EXPECT_EQ(headers.at("content-type"), "text/event-stream");
  auto log = standin.requests();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].method, "POST");  // whatever the request's method says
  EXPECT_EQ(log[0].header("Authorization"), "Bearer k");
  // The caller gave neither header, so these two lines check that none is added on its behalf.
  EXPECT_FALSE(log[0].has_header("Accept"));
  EXPECT_FALSE(log[0].has_header("Content-Type"));
}

TEST_F(ChatStreamTest, non_2xx_yields_error_then_done) {
  for (int status : {401, 402, 429}) {
    Recorder rec;
    // A refused status is still a successful run: it is reported as an event, and no headers event
    // comes before it.
    ASSERT_TRUE(run(request("/status/" + std::to_string(status)), rec));
    auto s = rec.summary();
    ASSERT_EQ(s.size(), 2u) << status;
    EXPECT_EQ(s[1], "done");
    // Two parses are needed: the first takes the JSON string out of the payload, the second reads
    // the object written inside it.
    auto error = Json::parse(Json::parse(rec.events()[0].payload).get<std::string>());
    EXPECT_EQ(error.at("status"), status);
    EXPECT_EQ(error.at("body"), "{\"error\":{\"message\":\"n\xC3\xA5\"}}");
  }
}

TEST_F(ChatStreamTest, unreadable_error_body_becomes_empty) {
  Recorder rec;
  ASSERT_TRUE(run(request("/status-broken"), rec));
  ASSERT_EQ(rec.summary().size(), 2u);
  auto error = Json::parse(Json::parse(rec.events()[0].payload).get<std::string>());
  // The 5 bytes that did arrive are not passed on. A body that cannot be read to its end counts as
  // empty, while the status is kept.
  EXPECT_EQ(error, (Json{{"status", 503}, {"body", ""}}));
  EXPECT_EQ(rec.summary()[1], "done");
}

TEST_F(ChatStreamTest, utf8_split_across_pieces_and_partial_last_line) {
  Recorder rec;
  ASSERT_TRUE(run(request("/split-utf8"), rec));
  EXPECT_EQ(rec.summary(), (V{"headers", "chunk:\xC3\xA6", "done"}));
}

TEST_F(ChatStreamTest, broken_body_yields_stream_error_after_the_chunks) {
  Recorder rec;
  ASSERT_TRUE(run(request("/reset"), rec));
  auto s = rec.summary();
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[1], "chunk:one");
  EXPECT_EQ(s[3], "done");
  auto error = Json::parse(Json::parse(rec.events()[2].payload).get<std::string>());
  EXPECT_EQ(error.at("kind"), "stream_io");
  // The wording comes from the transport, so the test asks only that there is some.
  EXPECT_FALSE(error.at("detail").get<std::string>().empty());
}

TEST_F(ChatStreamTest, refusals_and_send_failures_emit_nothing) {
  // Set beforehand to show where refusal happens: a stream that starts clears the flag, so finding
  // it still set means that the request was turned away earlier.
  stream_abort_requested = true;
  Recorder rec;
  // The host is an allowed one, so plain http alone is the reason for the refusal, even though the
  // message speaks of the host.
  const std::string http = "http://" + host + "/v1/chat/completions";
  auto r1 = run(ApiRequest{http, "POST", {}, {}}, rec);
  ASSERT_FALSE(r1);
  EXPECT_EQ(r1.error().text, "Refusing stream request to unapproved host: " + http);
  EXPECT_TRUE(stream_abort_requested) << "a refused stream leaves the flag alone";

  auto req = request("/v1/chat/completions", {{"X-Bad", "a\nb"}});
  auto r2 = run(req, rec);
  ASSERT_FALSE(r2);
  EXPECT_EQ(r2.error().text, "Request failed: invalid HTTP header value for \"X-Bad\" (url: " + req.url + ")");

  const std::string port = std::to_string(testing::unused_loopback_port());
  const std::string closed = "https://" + host + ":" + port + "/v1";
  net::TransportOptions o = standin.options({});
  // Maps the allowed name to a loopback port where nothing listens, so the failure comes from the
  // connection and not from the host check.
  o.resolve = {host + ":" + port + ":127.0.0.1"};
  auto r3 = run_chat_stream(ApiRequest{closed, "POST", {}, {}}, o, rec.emitter());
  ASSERT_FALSE(r3);
  EXPECT_EQ(r3.error().text.rfind("Request failed: ", 0), 0u);
  // " (url: " has 7 characters and the closing bracket is 1, hence the url's length plus 8 for the
  // tail.
  EXPECT_EQ(r3.error().text.substr(r3.error().text.size() - closed.size() - 8), " (url: " + closed + ")");
  EXPECT_TRUE(rec.events().empty());
  EXPECT_TRUE(standin.requests().empty());
}

TEST_F(ChatStreamTest, an_earlier_abort_does_not_stop_the_next_stream) {
  ASSERT_TRUE(abort_chat_stream({}));
  EXPECT_TRUE(stream_abort_requested);
  Recorder rec;
  // The flag is still set when this run starts. The full list of events shows that it is cleared
  // for the new stream.
  ASSERT_TRUE(run(request("/fast"), rec));
  EXPECT_EQ(rec.summary(), (V{"headers", "chunk:x", "chunk:y", "done"}));
}

TEST_F(ChatStreamTest, abort_during_a_drip_ends_with_done_and_no_more_chunks) {
  Recorder rec;
  rec.on_event([](const Event& e) {
    // Set from within the emit of chunk 2, so the abort falls at a known place. The quotes in the
    // payload keep 12 or 20 from matching.
    if (e.name == "chat-stream-chunk" && e.payload == "\"2\"") stream_abort_requested = true;
  });
  ASSERT_TRUE(run(request("/drip"), rec));
  auto s = rec.summary();
  // Guards the index below. The expected list is headers, the chunks 0 to 2 and done.
  ASSERT_GE(s.size(), 4u);
  EXPECT_EQ(s.back(), "done");
  EXPECT_EQ(s[s.size() - 2], "chunk:2");
  EXPECT_EQ(std::count(s.begin(), s.end(), "done"), 1);
}

TEST_F(ChatStreamTest, abort_ends_a_silent_stream) {
  Recorder rec;
  rec.on_event([](const Event& e) {
    // No data follows the headers, so the abort has to be noticed without an arriving piece to
    // trigger the check.
    if (e.name == "chat-stream-headers") stream_abort_requested = true;
  });
  ASSERT_TRUE(run(request("/silence"), rec));
  EXPECT_EQ(rec.summary(), (V{"headers", "done"}));
}

TEST_F(ChatStreamTest, a_newer_stream_cuts_off_the_older_one) {
  Recorder old_rec, new_rec;
  auto old_stream = start_drip(old_rec);
  ASSERT_TRUE(run(request("/fast"), new_rec));
  ASSERT_TRUE(old_stream.get());
  EXPECT_EQ(new_rec.summary(), (V{"headers", "chunk:x", "chunk:y", "done"}));
  auto old_events = old_rec.summary();
  EXPECT_EQ(std::count(old_events.begin(), old_events.end(), "done"), 0) << "a superseded stream emits no done";
  // A complete drip would have 42 events, so fewer than 10 shows that it was cut off early and did
  // not just run out.
  EXPECT_LT(old_events.size(), 10u);
  const auto new_generation = new_rec.events().front().generation;
  for (const auto& e : old_rec.events()) EXPECT_LT(e.generation, new_generation);
}

TEST_F(ChatStreamTest, a_refused_request_leaves_the_running_stream_alone) {
  Recorder running, refused;
  auto stream = start_drip(running);
  // The control character makes the header value invalid, so this request fails before anything is
  // sent.
  const auto bad = request("/fast", {{"X-Bad", "a\x01"}});
  auto r = run(bad, refused);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "Request failed: invalid HTTP header value for \"X-Bad\" (url: " + bad.url + ")");
  ASSERT_TRUE(stream.get());
  const auto events = running.summary();
  // The full count shows that the refused request did not supersede the drip. If it had counted as
  // a newer stream, the drip would have stopped early and without a done.
  EXPECT_EQ(events.size(), 42u) << "headers, 40 chunks and done";
  EXPECT_EQ(events.back(), "done");
  EXPECT_TRUE(refused.events().empty());
}

TEST_F(ChatStreamTest, a_line_without_end_fails_the_stream_at_its_bound) {
  Recorder rec;
  ASSERT_TRUE(run(request("/endless-line"), rec));
  const auto s = rec.summary();
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[1], "chunk:a");
  // The 6 skips the "error:" that summary puts in front, and the rest is the error object as JSON
  // text.
  const auto error = Json::parse(s[2].substr(6));
  EXPECT_EQ(error.at("kind"), "stream_io");
  EXPECT_EQ(error.at("detail"), "a line of the event stream is longer than 16777216 bytes");
  EXPECT_EQ(s[3], "done");
}

}  // namespace
}  // namespace ovd::commands
