/*
 * Plays the browser's part against the loopback callback listener, using plain TCP sockets and
 * hand-written HTTP text. In most tests a wait runs on a second thread while the test's own thread
 * connects, sends requests and reads the replies, then takes the wait's result from its future.
 * The listener must be accepting before a request is sent, so the tests connect in a retry loop
 * first. Cancelling goes through a flag shared by the whole process and names no port, so a test
 * has to end its own wait before the next one begins. The closing tests check argument errors by
 * command name and the text of the two result pages.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <future>
#include <limits>
#include <optional>
#include <string>
#include <thread>

#include "command_answer.hpp"
#include "lib/commands/signin.hpp"
#include "lib/commands/signin_flags.hpp"
#include "lib/platform/unique_fd.hpp"
#include "no_app.hpp"

namespace ovd::commands {
namespace {

using platform::UniqueFd;
using namespace std::chrono_literals;

using testing::NoApp;

// Port and address go into the struct in network byte order, hence htons and htonl. Port 0 is a
// valid argument here: it asks the kernel to choose, which free_port relies on.
sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A port that was free a moment ago.
std::uint16_t free_port() {
  // Binding to port 0 makes the kernel pick an unused port, and getsockname reads back which one
  // it was. The socket closes on return, so the listener under test can bind the same number.
  UniqueFd s(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in a = loopback(0);
  EXPECT_EQ(::bind(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  ::getsockname(s.get(), reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

// Can another listener (with SO_REUSEADDR, as ours) take the port now?
bool port_is_free(std::uint16_t port) {
  UniqueFd s(::socket(AF_INET, SOCK_STREAM, 0));
  // Connections that the listener closed itself can linger in TIME_WAIT on this port. Without
  // SO_REUSEADDR they could make the bind fail although no listener is left, and the check would
  // report a busy port.
  const int on = 1;
  ::setsockopt(s.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a = loopback(port);
  // The probe's own socket closes on return, so a true result does not itself occupy the port for
  // a wait that follows.
  return ::bind(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(s.get(), 1) == 0;
}

// Returns an empty descriptor when the connect is refused, which callers test as a bool. On a
// connected socket the receive timeout makes a stuck recv return -1 after 10 seconds, so a 0 from
// recv still means that the other side closed.
UniqueFd connect_to(std::uint16_t port) {
  UniqueFd s(::socket(AF_INET, SOCK_STREAM, 0));
  timeval tv{10, 0};  // a broken listener fails the test instead of hanging it
  ::setsockopt(s.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  sockaddr_in a = loopback(port);
  if (::connect(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return UniqueFd();
  return s;
}

// Waits until the listener accepts connections (the wait runs on another thread).
UniqueFd connect_when_listening(std::uint16_t port) {
  // A refused connect here usually means that the waiting thread has not reached listen yet, so it
  // is retried every 10 ms for about 10 seconds. The connection handed back has sent nothing. A
  // caller that drops it at once shows the listener a client that leaves without a request, which
  // must not end the wait.
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  for (;;) {
    if (auto s = connect_to(port)) return s;
    if (std::chrono::steady_clock::now() > give_up) return UniqueFd();
    std::this_thread::sleep_for(10ms);
  }
}

std::string request(std::uint16_t port, const std::string& raw) {
  // Reads until recv returns 0 or an error, so a quick and complete answer depends on the listener
  // closing the connection after its reply. MSG_NOSIGNAL turns a write to a closed connection into
  // an error instead of a SIGPIPE that would end the test program.
  UniqueFd s = connect_to(port);
  if (!s) return "<no connection>";
  ::send(s.get(), raw.data(), raw.size(), MSG_NOSIGNAL);
  std::string response;
  char buf[4096];
  ssize_t n;
  while ((n = ::recv(s.get(), buf, sizeof buf, 0)) > 0) response.append(buf, static_cast<std::size_t>(n));
  return response;
}

std::string body_of(const std::string& response) {
  const auto at = response.find("\r\n\r\n");
  // The 4 skips the blank line's own CR LF CR LF. A response without one gives an empty body, so a
  // comparison with an expected text fails instead of throwing.
  return at == std::string::npos ? std::string() : response.substr(at + 4);
}

// std::launch::async is needed: a deferred task would not run before get(), and the connects made
// meanwhile would find no listener. The arguments are captured by value because the thread
// outlives this call. The future's destructor joins the thread, so a test ends its wait by
// callback, cancel or timeout before it returns.
std::future<Result<std::string>> start_wait(std::uint64_t seconds, std::uint16_t port,
                                            std::optional<std::string> expected_state = std::nullopt) {
  return std::async(std::launch::async, [=] {
    return testing::json_of(await_callback({seconds, expected_state}, port));
  });
}

// The url of a wait that has ended, or its error text.
std::string url_of(std::future<Result<std::string>>& wait) {
  // get() empties the future, so this works once per wait. It also blocks until the wait has
  // returned, which makes it the point after which the port can be checked.
  auto r = wait.get();
  return r ? nlohmann::json::parse(*r).at("url").get<std::string>() : r.error().text;
}

// Folds value and error into one string, so that an unexpected success shows its JSON in the
// failure message.
std::string text_of(const Result<std::string>& r) { return r ? *r : r.error().text; }

TEST(LocalSigninListener, callback_after_preconnect_and_favicon) {
  const std::uint16_t port = free_port();
  auto wait = start_wait(300, port);
  // A browser's speculative connection that never sends a request.
  UniqueFd idle = connect_when_listening(port);
  ASSERT_TRUE(idle);

  const std::string favicon = request(port, "GET /favicon.ico HTTP/1.1\r\nHost: localhost:19847\r\n\r\n");
  // rfind with position 0 can match only at the very start, which makes it a starts-with test.
  EXPECT_EQ(favicon.rfind("HTTP/1.1 404 ", 0), 0u) << favicon;
  EXPECT_EQ(body_of(favicon), "Not found");
  const std::string bad = request(port, "NONSENSE\r\n\r\n");
  EXPECT_EQ(bad.rfind("HTTP/1.1 400 ", 0), 0u) << bad;
  // A zero wait only polls the future: timeout means that the other thread is still waiting for
  // its callback.
  EXPECT_EQ(wait.wait_for(0s), std::future_status::timeout);  // neither ended the wait

  const std::string page =
      request(port, "GET /callback?code=abc&state=xyz HTTP/1.1\r\nHost: localhost:19847\r\nAccept: */*\r\n\r\n");
  EXPECT_EQ(page.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << page;
  EXPECT_NE(page.find("\r\nContent-Type: text/html; charset=utf-8\r\n"), std::string::npos);
  EXPECT_EQ(body_of(page), oidc_success_page());

  // The requests above name port 19847 in their Host header, while the url expected below carries
  // the port that was really bound. The header therefore must not find its way into the result.
  auto r = wait.get();
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(nlohmann::json::parse(*r),
            nlohmann::json({{"url", "http://127.0.0.1:" + std::to_string(port) + "/callback?code=abc&state=xyz"}}));
  EXPECT_TRUE(port_is_free(port));
}

// Idle local sockets (a port scanner, a stuck client, anyone's) must not
// keep the browser's callback out.
TEST(LocalSigninListener, idle_connections_neither_starve_the_callback_nor_stay_open) {
  const std::uint16_t port = free_port();
  // Declared before the future, so it is destroyed after it. The thread holds references to these
  // locals, and the future's destructor joins the thread first.
  std::atomic<bool> cancel{false};
  auto wait = std::async(std::launch::async, [&] {
    platform::CallbackListenerConfig config;
    config.port = port;
    config.success_page = "ok";
    config.cancel = &cancel;
    // Short enough to expire within the test, and well below the 10 second receive timeout of
    // connect_to, so that a close at the deadline can be told from a listener that does nothing.
    config.connection_deadline = 1500ms;
    return platform::run_oidc_callback_server(60s, config);
  });
  std::vector<UniqueFd> idle;
  for (int i = 0; i < 40; ++i) {
    idle.push_back(connect_when_listening(port));
    ASSERT_TRUE(idle.back());
  }
  // More than the listener keeps: the oldest were evicted, and the callback still gets in.
  char byte = 0;
  EXPECT_EQ(::recv(idle.front().get(), &byte, 1, 0), 0) << "the oldest idle connection was closed";
  // This connection is the newest, so nothing pushes it out and its end has to come from the
  // deadline. recv gives 0 for that close and would give -1 if its own timeout came first.
  UniqueFd late = connect_when_listening(port);
  EXPECT_EQ(::recv(late.get(), &byte, 1, 0), 0) << "an idle connection is closed at its deadline";
  EXPECT_EQ(request(port, "GET /callback?code=1 HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 200 OK", 0), 0u);
  auto r = wait.get();
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(*r, "http://127.0.0.1:" + std::to_string(port) + "/callback?code=1");
}

TEST(LocalSigninListener, callback_prefix_matches_any_method_and_longer_paths) {
  struct Case {
    std::string line;
    std::string target;
  };
  // No state is awaited in these waits, so a path that begins with /callback is enough, whatever
  // the method. The escapes %20 and %27 must come back in the url as they were sent, not decoded.
  const Case cases[] = {
      {"GET /callback HTTP/1.1", "/callback"},
      {"POST /callbackX?error=access_denied HTTP/1.1", "/callbackX?error=access_denied"},
      {"GET /callback?q=%20a%27 HTTP/1.0", "/callback?q=%20a%27"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::uint16_t port = free_port();
    auto wait = start_wait(300, port);
    ASSERT_TRUE(connect_when_listening(port));
    // "/call" is a beginning of the prefix but not the whole of it, so it is turned away and the
    // wait goes on to the real case.
    EXPECT_EQ(request(port, "GET /call HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 404 ", 0), 0u);
    EXPECT_EQ(request(port, c.line + "\r\nHost: x\r\n\r\n").rfind("HTTP/1.1 200 OK", 0), 0u);
    auto r = wait.get();
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(nlohmann::json::parse(*r)["url"], "http://127.0.0.1:" + std::to_string(port) + c.target);
  }
}

// What a request is answered, and whether it ends a wait for the state
// "st-1". Each case runs on the wait that the ones before it left running.
TEST(LocalSigninListener, only_the_get_of_the_callback_with_the_awaited_state_ends_the_wait) {
  struct Case {
    std::string what;
    std::string request_line;
    std::string status;
    std::string body;  // empty: the success or failure page, which ends the wait
  };
  const std::uint16_t port = free_port();
  const std::string self = "http://127.0.0.1:" + std::to_string(port);
  // The refused cases each miss by one thing. "st-10" begins with the awaited state, so it would
  // pass a comparison by prefix. In the encoded case %2D is a hyphen, so st%2D1 decodes to st-1,
  // and the later state=other is not considered.
  const Case cases[] = {
      {"another state", "GET /callback?code=c&state=st-2", "400", "Bad request"},
      {"a longer state", "GET /callback?code=c&state=st-10", "400", "Bad request"},
      {"no state", "GET /callback?code=c", "400", "Bad request"},
      {"an empty state", "GET /callback?code=c&state=", "400", "Bad request"},
      {"a longer path", "GET /callbackX?code=c&state=st-1", "400", "Bad request"},
      {"a path below it", "GET /callback/?code=c&state=st-1", "400", "Bad request"},
      {"another method", "POST /callback?code=c&state=st-1", "400", "Bad request"},
      {"the absolute form", "GET " + self + "/callback?code=c&state=st-1", "400", "Bad request"},
      {"the browser's icon", "GET /favicon.ico", "404", "Not found"},
      {"an error callback", "GET /callback?error=access_denied&state=st-1", "200", ""},
      {"the callback", "GET /callback?code=abc&state=st-1", "200", ""},
      // As the page reads its parameters: decoded, the first state counts.
      {"the callback, encoded", "GET /callback?code=abc&state=st%2D1&state=other", "200", ""},
      {"a state only", "GET /callback?state=st-1", "200", ""},
  };
  auto wait = start_wait(300, port, "st-1");
  ASSERT_TRUE(connect_when_listening(port));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string answer = request(port, c.request_line + " HTTP/1.1\r\nHost: localhost:19847\r\n\r\n");
    // "HTTP/1.1 " has 9 characters and the status 3, so the first 12 are compared and the reason
    // phrase is left out.
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 " + c.status) << answer;
    if (!c.body.empty()) {
      EXPECT_EQ(body_of(answer), c.body);
      EXPECT_EQ(wait.wait_for(0s), std::future_status::timeout) << "the wait must go on";
      continue;
    }
    const bool failed = c.request_line.find("error=") != std::string::npos;
    EXPECT_EQ(body_of(answer), failed ? oidc_failure_page() : oidc_success_page());
    // The cases that end the wait are GET requests, so dropping the 4 characters of "GET " leaves
    // the target. It is compared as sent: the encoded case still reads st%2D1 in the url, although
    // it was decoded for the state check.
    const std::string target = c.request_line.substr(4);
    EXPECT_EQ(url_of(wait), self + target);
    // The wait has ended, so the next case needs a new one on the same port, and the connect makes
    // sure that it accepts before the case is sent.
    wait = start_wait(300, port, "st-1");
    ASSERT_TRUE(connect_when_listening(port));
  }
  // The last case leaves a fresh wait behind. Without this cancel the future's destructor would
  // hold the test until the 300 seconds were over.
  ASSERT_TRUE(oidc_cancel_callback({}));
  EXPECT_EQ(url_of(wait), "OIDC callback cancelled by user");
}

TEST(LocalSigninListener, fifty_bad_callbacks_leave_the_wait_to_the_valid_one_and_the_port_closes_after_it) {
  const std::uint16_t port = free_port();
  auto wait = start_wait(300, port, "st-1");
  ASSERT_TRUE(connect_when_listening(port));
  for (int i = 0; i < 50; ++i) {
    // Alternates the two kinds of refusal: i = 0 sends the right path with state=0, i = 1 the
    // wrong path with state=wrong. Neither form can produce "st-1".
    const std::string bad = i % 2 ? "GET /callbackX?state=wrong" : "GET /callback?code=x&state=" + std::to_string(i);
    ASSERT_EQ(request(port, bad + " HTTP/1.1\r\n\r\n").substr(0, 12), "HTTP/1.1 400") << i;
  }
  EXPECT_EQ(wait.wait_for(0s), std::future_status::timeout);
  EXPECT_EQ(request(port, "GET /callback?code=abc&state=st-1 HTTP/1.1\r\n\r\n").substr(0, 15), "HTTP/1.1 200 OK");
  // Taking the result before the last request matters: it shows that the wait has returned, so the
  // refused connect below is no race with a listener still closing.
  EXPECT_EQ(url_of(wait), "http://127.0.0.1:" + std::to_string(port) + "/callback?code=abc&state=st-1");
  // As before: once answered, the listener is gone.
  EXPECT_EQ(request(port, "GET /callback?code=abc&state=st-1 HTTP/1.1\r\n\r\n"), "<no connection>");
}

TEST(LocalSigninListener, cancel_ends_the_wait_and_the_next_wait_starts_clear) {
  const std::uint16_t port = free_port();
  // Even a wait far beyond a day is clamped, not overflowed into an instant timeout.
  auto wait = start_wait(std::numeric_limits<std::uint64_t>::max(), port);
  // The cancel has to come after this connect. A wait clears the flag as it starts, so one raised
  // earlier would be lost.
  ASSERT_TRUE(connect_when_listening(port));
  ASSERT_TRUE(oidc_cancel_callback({}));
  EXPECT_EQ(text_of(wait.get()), "OIDC callback cancelled by user");
  EXPECT_TRUE(port_is_free(port));

  // Raised while nothing waits: the next wait clears it and runs normally.
  ASSERT_TRUE(oidc_cancel_callback({}));
  auto next = start_wait(300, port);
  ASSERT_TRUE(connect_when_listening(port));
  EXPECT_EQ(request(port, "GET /callback?code=1 HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 200 OK", 0), 0u);
  EXPECT_TRUE(next.get());
}

TEST(LocalSigninListener, timeout_answers_and_frees_the_port) {
  const std::uint16_t port = free_port();
  auto one_second = start_wait(1, port);
  // Kept open on this side until the test ends, so a silent client must neither prolong the
  // one-second wait nor keep the port taken.
  UniqueFd idle = connect_when_listening(port);
  EXPECT_EQ(text_of(one_second.get()), "OIDC callback timed out");
  EXPECT_TRUE(port_is_free(port));
}

TEST(LocalSigninListener, second_concurrent_wait_fails_to_bind) {
  const std::uint16_t port = free_port();
  auto first = start_wait(300, port);
  ASSERT_TRUE(connect_when_listening(port));
  // Runs on the test's own thread, since a failed bind returns at once. The first wait must
  // survive it, which the cancel afterwards confirms by ending it.
  EXPECT_EQ(text_of(testing::json_of(await_callback({300, std::nullopt}, port))),
            "Failed to bind 127.0.0.1:" + std::to_string(port) + ": Address already in use");
  oidc_cancel_requested.store(true);
  EXPECT_EQ(text_of(first.get()), "OIDC callback cancelled by user");
}

TEST(LocalSigninListener, command_on_the_sign_in_port_with_zero_timeout) {
  NoApp app;
  // Parsed from text, as the page's arguments arrive.
  const auto args = nlohmann::json::parse(R"({"timeoutSecs":0})");
  EXPECT_EQ(testing::dispatch_and_wait("oidc_await_callback", args, app).text, "OIDC callback timed out");
  EXPECT_TRUE(port_is_free(platform::kOidcCallbackPort));
  // A timeout of zero lets the accepted arguments finish at once, so their timeout text shows that
  // they passed the argument check. A null expectedState is accepted like a missing one, while the
  // wrong types are refused with the name of the argument.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"timeoutSecs":-1})",
       "invalid args `timeoutSecs` for command `oidc_await_callback`: invalid value: integer `-1`, expected u64"},
      {R"({"timeoutSecs":0,"expectedState":null})", "OIDC callback timed out"},
      {R"({"timeoutSecs":0,"expectedState":"st-1"})", "OIDC callback timed out"},
      {R"({"timeoutSecs":0,"expectedState":7})",
       "invalid args `expectedState` for command `oidc_await_callback`: invalid type: integer `7`, expected a string"},
  };
  for (const auto& [args, text] : cases)
    EXPECT_EQ(testing::dispatch_and_wait("oidc_await_callback", nlohmann::json::parse(args), app).text, text) << args;
}

TEST(LocalSigninListener, failure_page_says_the_sign_in_was_not_completed_in_both_languages) {
  const std::string_view page = oidc_failure_page();
  EXPECT_EQ(page.find("Login successful"), std::string_view::npos);
  // Letters outside ASCII are written as UTF-8 bytes, such as \xC3\xB8 for ø, so the match does
  // not depend on how this source is encoded.
  for (const char* part : {"<title>Orva Vendrel</title>", "Sign-in not completed",
                           "Sign-in was not completed. Return to Orva Vendrel to try again.",
                           "Innloggingen ble ikke fullf\xC3\xB8rt. G\xC3\xA5 tilbake til Orva Vendrel for \xC3\xA5 "
                           "pr\xC3\xB8ve igjen.",
                           "#0d1117", "#00b4d8", "#161b22", "420px", "-apple-system,Segoe UI,sans-serif"}) {
    EXPECT_NE(page.find(part), std::string_view::npos) << part;
  }
}

TEST(LocalSigninListener, success_page_is_the_fixed_document) {
  const std::string_view page = oidc_success_page();
  // Counts bytes, not characters, so the emoji and the Norwegian letters weigh more than one. An
  // edit that changes the page's length has to change this number too.
  EXPECT_EQ(page.size(), 1393u);
  for (const char* part : {"<title>Orva Vendrel</title>", "\xE2\x9C\x85 Login successful", "Closing in ",
                           ">3</span> seconds\xE2\x80\xA6", "You can close this tab and return to Orva Vendrel.",
                           "Du kan lukke denne fanen og g\xC3\xA5 tilbake til Orva Vendrel.", "Ctrl+W / Cmd+W", "1000",
                           "window.close()", "#0d1117", "#e6edf3", "#00b4d8", "#7d8590", "#161b22", "#21262d", "420px",
                           "2.5rem", "-apple-system,Segoe UI,sans-serif"}) {
    EXPECT_NE(page.find(part), std::string_view::npos) << part;
  }
}

}  // namespace
}  // namespace ovd::commands
