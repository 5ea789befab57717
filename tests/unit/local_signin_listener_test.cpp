#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <future>
#include <limits>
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

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A port that was free a moment ago.
std::uint16_t free_port() {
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
  const int on = 1;
  ::setsockopt(s.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a = loopback(port);
  return ::bind(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(s.get(), 1) == 0;
}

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
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  for (;;) {
    if (auto s = connect_to(port)) return s;
    if (std::chrono::steady_clock::now() > give_up) return UniqueFd();
    std::this_thread::sleep_for(10ms);
  }
}

std::string request(std::uint16_t port, const std::string& raw) {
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
  return at == std::string::npos ? std::string() : response.substr(at + 4);
}

std::future<Result<std::string>> start_wait(std::uint64_t seconds, std::uint16_t port) {
  return std::async(std::launch::async, [=] { return testing::json_of(await_callback({seconds}, port)); });
}

std::string text_of(const Result<std::string>& r) { return r ? *r : r.error().text; }

TEST(LocalSigninListener, callback_after_preconnect_and_favicon) {
  const std::uint16_t port = free_port();
  auto wait = start_wait(300, port);
  // A browser's speculative connection that never sends a request.
  UniqueFd idle = connect_when_listening(port);
  ASSERT_TRUE(idle);

  const std::string favicon = request(port, "GET /favicon.ico HTTP/1.1\r\nHost: localhost:19847\r\n\r\n");
  EXPECT_EQ(favicon.rfind("HTTP/1.1 404 ", 0), 0u) << favicon;
  EXPECT_EQ(body_of(favicon), "Not found");
  const std::string bad = request(port, "NONSENSE\r\n\r\n");
  EXPECT_EQ(bad.rfind("HTTP/1.1 400 ", 0), 0u) << bad;
  EXPECT_EQ(wait.wait_for(0s), std::future_status::timeout);  // neither ended the wait

  const std::string page =
      request(port, "GET /callback?code=abc&state=xyz HTTP/1.1\r\nHost: localhost:19847\r\nAccept: */*\r\n\r\n");
  EXPECT_EQ(page.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << page;
  EXPECT_NE(page.find("\r\nContent-Type: text/html; charset=utf-8\r\n"), std::string::npos);
  EXPECT_EQ(body_of(page), oidc_success_page());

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
  std::atomic<bool> cancel{false};
  auto wait = std::async(std::launch::async, [&] {
    return platform::run_oidc_callback_server(
        60s, {.port = port, .success_page = "ok", .cancel = &cancel, .connection_deadline = 1500ms});
  });
  std::vector<UniqueFd> idle;
  for (int i = 0; i < 40; ++i) {
    idle.push_back(connect_when_listening(port));
    ASSERT_TRUE(idle.back());
  }
  // More than the listener keeps: the oldest were evicted, and the callback still gets in.
  char byte = 0;
  EXPECT_EQ(::recv(idle.front().get(), &byte, 1, 0), 0) << "the oldest idle connection was closed";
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
    EXPECT_EQ(request(port, "GET /call HTTP/1.1\r\n\r\n").rfind("HTTP/1.1 404 ", 0), 0u);
    EXPECT_EQ(request(port, c.line + "\r\nHost: x\r\n\r\n").rfind("HTTP/1.1 200 OK", 0), 0u);
    auto r = wait.get();
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(nlohmann::json::parse(*r)["url"], "http://127.0.0.1:" + std::to_string(port) + c.target);
  }
}

TEST(LocalSigninListener, cancel_ends_the_wait_and_the_next_wait_starts_clear) {
  const std::uint16_t port = free_port();
  // Even a wait far beyond a day is clamped, not overflowed into an instant timeout.
  auto wait = start_wait(std::numeric_limits<std::uint64_t>::max(), port);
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
  UniqueFd idle = connect_when_listening(port);
  EXPECT_EQ(text_of(one_second.get()), "OIDC callback timed out");
  EXPECT_TRUE(port_is_free(port));
}

TEST(LocalSigninListener, second_concurrent_wait_fails_to_bind) {
  const std::uint16_t port = free_port();
  auto first = start_wait(300, port);
  ASSERT_TRUE(connect_when_listening(port));
  EXPECT_EQ(text_of(testing::json_of(await_callback({300}, port))),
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
  const auto negative = nlohmann::json::parse(R"({"timeoutSecs":-1})");
  EXPECT_FALSE(testing::dispatch_and_wait("oidc_await_callback", negative, app).ok);
}

TEST(LocalSigninListener, success_page_is_the_fixed_document) {
  const std::string_view page = oidc_success_page();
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
