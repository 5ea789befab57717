// The sign-in listener's answer to the browser's callback when local
// requests without the sign-in's state came first (scripts/bench):
//   signin_callback_after_50_bad_ratio   median time from connecting to the
//                                        end of the answer for the valid
//                                        callback, after 50 bad callbacks on
//                                        the same wait, over the same on a
//                                        wait that had none (target <= 1.2)
// Each valid callback meets its listener idle for 20 ms, as a browser's
// redirect would. The two kinds of wait alternate, 40 of each, on a free
// loopback port.
// Prints one JSON object; exits 1 when the target is missed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <future>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "lib/commands/signin.hpp"
#include "lib/platform/unique_fd.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using ovd::platform::UniqueFd;
using namespace std::chrono_literals;

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

std::uint16_t free_port() {
  UniqueFd s(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in a = loopback(0);
  ::bind(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s.get(), reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

// The whole answer to one request on a new connection; "" when nothing listens.
std::string request_and_answer(std::uint16_t port, const std::string& raw) {
  UniqueFd s(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in a = loopback(port);
  if (::connect(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return "";
  ::send(s.get(), raw.data(), raw.size(), MSG_NOSIGNAL);
  std::string answer;
  char buf[4096];
  ssize_t n;
  while ((n = ::recv(s.get(), buf, sizeof buf, 0)) > 0) answer.append(buf, static_cast<std::size_t>(n));
  return answer;
}

// Whether a connection is taken; closed at once, it sends the listener nothing.
bool listening(std::uint16_t port) {
  UniqueFd s(::socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in a = loopback(port);
  return ::connect(s.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

std::string get(const std::string& target) { return "GET " + target + " HTTP/1.1\r\nHost: localhost:19847\r\n\r\n"; }

// One wait: bad callbacks first, then the valid one, timed; milliseconds.
double one_wait(std::uint16_t port, int bad) {
  auto wait = std::async(std::launch::async, [port] {
    return ovd::commands::await_callback({300, std::string("st-bench")}, port);
  });
  while (!listening(port)) std::this_thread::sleep_for(1ms);
  for (int i = 0; i < bad; ++i) {
    const std::string target = i % 2 ? "/callbackX?state=wrong" : "/callback?code=x&state=" + std::to_string(i);
    if (request_and_answer(port, get(target)).rfind("HTTP/1.1 400", 0) != 0)
      std::cerr << "a bad callback was not refused\n";
  }
  // Both kinds of wait meet the callback idle in their poll, as the browser's
  // redirect finds them.
  std::this_thread::sleep_for(20ms);
  const auto start = Clock::now();
  const std::string answer = request_and_answer(port, get("/callback?code=abc&state=st-bench"));
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (answer.rfind("HTTP/1.1 200", 0) != 0 || !wait.get()) std::cerr << "the valid callback was not taken\n";
  return ms;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  const std::uint16_t port = free_port();
  constexpr int kRounds = 40;
  std::vector<double> none, after_bad;
  for (int i = 0; i < kRounds; ++i) {
    none.push_back(one_wait(port, 0));
    after_bad.push_back(one_wait(port, 50));
  }
  const double ratio = median(after_bad) / median(none);
  const bool ok = ratio <= 1.2;
  std::cout << nlohmann::json{{"metric", "signin_callback_after_50_bad_ratio"},
                              {"value", ratio},
                              {"target", 1.2},
                              {"unit", "ratio"},
                              {"ok", ok},
                              {"median_ms_after_50_bad", median(after_bad)},
                              {"median_ms_none", median(none)}}
                   .dump()
            << std::endl;
  return ok ? 0 : 1;
}
