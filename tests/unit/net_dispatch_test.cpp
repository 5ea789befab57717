// The three network commands end to end through the real dispatcher, the
// asynchronous runtime, the main-thread queue and the event hub, with the
// test hooks routing the configured hosts to the loopback stand-in.
#include <glib.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>

#include "https_standin.hpp"
#include "lib/build_config.hpp"
#include "lib/dispatch.hpp"
#include "lib/net/guards.hpp"
#include "no_app.hpp"
#include "webhost/core/events.hpp"
#include "webhost/core/main_thread.hpp"

namespace ovd {
namespace {

using Json = nlohmann::json;

using testing::NoApp;

// Shared between the responder callback and the wait loop in call(). The defaults double as the
// timeout result: a call that is not answered in time comes back with ok false and an empty text.
struct Answer {
  bool done = false;
  bool ok = false;
  std::string text;
};

class NetDispatchTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    standin_ = new testing::HttpsStandin();
    auto& s = standin_->server();
    s.Post("/v1/chat/completions", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("X-Orva-Mode", "credits");
      res.set_content("data: {\"d\":\"hi\"}\n\ndata: [DONE]\n", "text/event-stream");
    });
    s.Get("/api/health", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("{\"ok\":true}", "application/json; charset=utf-8");
    });
    s.Get("/article",
          [](const httplib::Request&, httplib::Response& res) { res.set_content("<p>x</p>", "text/html"); });
    // Routes are registered before the server starts and the port is read afterwards. The
    // environment variables below are built from that port, so they must be set before the first
    // dispatched call.
    standin_->start();
    const std::string port = std::to_string(standin_->port());
    // Every allowed host, and one public name, go to the stand-in.
    setenv("OVD_TEST_RESOLVE", ("allowed:" + port + ",public.example::127.0.0.1:" + port).c_str(), 1);
    setenv("OVD_TEST_CA_FILE", testing::TestTls::instance().ca_file.c_str(), 1);
    // The thread running the suite also iterates the GLib context in call(), so it has to be the
    // one marked as the main thread.
    webhost::mark_main_thread();
  }
  static void TearDownTestSuite() {
    delete standin_;
    standin_ = nullptr;
  }

  void SetUp() override {
    // A skip here leaves SetUp before the view is added. TearDown still runs, so remove_view(1) is
    // then called for a view that was not added in this test.
    if (!build::kTestHooks) GTEST_SKIP() << "needs the test hooks";
    // The callback captures this, so the view must be removed in TearDown, before the fixture
    // object is destroyed.
    webhost::event_hub().add_view(
        1, "main", [this](const std::string& e, const std::set<std::uint64_t>&, const std::string& payload) {
          events.emplace_back(e, payload);
        });
    // The error event is listened to as well, so an unexpected stream error adds an entry to
    // events and fails the count check instead of passing unnoticed.
    for (const char* e : {"chat-stream-headers", "chat-stream-chunk", "chat-stream-error", "chat-stream-done"})
      webhost::event_hub().listen(1, e, 1);
  }
  void TearDown() override { webhost::event_hub().remove_view(1); }

  // Dispatches one call and runs the main loop until it is answered and the
  // main-thread queue is drained.
  Answer call(const std::string& cmd, Json args) {
    // Shared ownership matters on timeout: call() may return while the responder is still pending,
    // and a late answer then writes to an object that still exists.
    auto answer = std::make_shared<Answer>();
    webhost::Call c;
    c.cmd = cmd;
    c.args = std::move(args);
    c.caller = {1, "main", "app://localhost/"};
    // The answer may be produced on another thread, so the fields are written from the main-thread
    // queue, which the loop below drives. Answer therefore needs no lock, and done is set last.
    c.responder = webhost::Responder([answer](bool ok, std::string text) {
      webhost::post_to_main([answer, ok, text = std::move(text)] {
        answer->ok = ok;
        answer->text = text;
        answer->done = true;
      });
    });
    NoApp app;
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function that returns
    // void.
    EXPECT_TRUE(dispatch_command(c, app));
    // The iterations do not block, so the deadline is checked on every turn. A blocking iteration
    // could wait past the 20 seconds if no source became ready.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!answer->done && std::chrono::steady_clock::now() < end) g_main_context_iteration(nullptr, FALSE);
    // Sources that are still ready once the answer is in get their turn here, so a test can check
    // events straight after call() returns.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return *answer;
  }

  static inline testing::HttpsStandin* standin_ = nullptr;
  std::vector<std::pair<std::string, std::string>> events;
};

TEST_F(NetDispatchTest, http_request_answers_the_http_result) {
  const std::string url = "https://" + net::allowed_hosts()[0] + "/api/health";
  auto a = call("http_request", {{"req", {{"url", url}, {"method", "get"}, {"headers", Json::object()}}}});
  ASSERT_TRUE(a.ok) << a.text;
  auto r = Json::parse(a.text);
  // The raw text is compared because parsing would hide the field order: status, body, then
  // headers. The 0u means the prefix must match at the very start.
  EXPECT_EQ(a.text.rfind("{\"status\":200,\"body\":\"{\\\"ok\\\":true}\",\"headers\":{", 0), 0u) << a.text;
  EXPECT_EQ(r.at("headers").at("content-type"), "application/json; charset=utf-8");
}

TEST_F(NetDispatchTest, http_request_argument_and_refusal_errors) {
  auto missing = call("http_request", Json::object());
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.text,
            "invalid args `req` for command `http_request`: command http_request missing required key req");
  // The url and method are present, so the error names the one missing field, and it is reported
  // before the host is judged.
  auto malformed = call("http_request", {{"req", {{"url", "https://x/"}, {"method", "GET"}}}});
  EXPECT_FALSE(malformed.ok);
  EXPECT_EQ(malformed.text, "invalid args `req` for command `http_request`: missing field `headers`");
  // Here req is a JSON array instead of an object. Its values are taken by position as url,
  // method, headers and body, and the refusal text shows that the url was read from the first
  // slot.
  auto refused = call("http_request", {{"req", {"https://evil.example/", "GET", Json::object(), nullptr}}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.text, "Refusing request to unapproved host: https://evil.example/");
}

TEST_F(NetDispatchTest, stream_chat_request_relays_events_in_order) {
  const std::string url = "https://" + net::allowed_hosts()[2] + "/v1/chat/completions";
  auto a = call("stream_chat_request", {{"req",
                                         {{"url", url},
                                          {"method", "POST"},
                                          {"headers", {{"Content-Type", "application/json"}}},
                                          {"body", "{\"stream\":true}"}}}});
  ASSERT_TRUE(a.ok) << a.text;
  EXPECT_EQ(a.text, "null");
  // The two data lines give one chunk, since [DONE] ends the stream without being relayed.
  // Asserting the count first also guards the indexing below.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].first, "chat-stream-headers");
  EXPECT_EQ(Json::parse(events[0].second).at("x-orva-mode"), "credits");
  // Payloads are JSON texts, so the chunk arrives as a quoted string with its inner quotes
  // escaped, and the done event carries an empty JSON string.
  EXPECT_EQ(events[1], (std::pair<std::string, std::string>{"chat-stream-chunk", "\"{\\\"d\\\":\\\"hi\\\"}\""}));
  EXPECT_EQ(events[2], (std::pair<std::string, std::string>{"chat-stream-done", "\"\""}));
}

TEST_F(NetDispatchTest, abort_chat_stream_answers_null) {
  auto a = call("abort_chat_stream", Json::object());
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.text, "null");
}

TEST_F(NetDispatchTest, fetch_public_url_through_the_hooks) {
  auto a = call("fetch_public_url", {{"url", "https://public.example/article"}});
  ASSERT_TRUE(a.ok) << a.text;
  EXPECT_EQ(Json::parse(a.text).at("body"), "<p>x</p>");
  auto refused = call("fetch_public_url", {{"url", "https://192.168.0.10/"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.text, "URL must be a public https address (no localhost, no private IPs)");
}

}  // namespace
}  // namespace ovd
