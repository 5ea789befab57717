#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "lib/platform/callback_listener.hpp"
#include "lib/platform/unique_fd.hpp"

namespace ovd::platform {
namespace {

constexpr auto kSlice = std::chrono::milliseconds(200);
// A browser opens a few connections; when this many are open, a new one
// evicts the oldest, so idle sockets can never lock the browser out.
constexpr std::size_t kMaxConnections = 32;
// The request line and headers of one request; a longer head is refused.
constexpr std::size_t kMaxHead = 16 * 1024;

struct Connection {
  UniqueFd fd;
  std::string head;
  std::chrono::steady_clock::time_point deadline;  // the whole request head must have come by then
};

// Best effort: the answer is small enough for the socket's buffer, and a
// client that went away is no concern of the wait.
void send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
}

void answer(Connection& c, std::string_view status, std::string_view type, std::string_view body) {
  std::string response = "HTTP/1.1 ";
  response.append(status).append("\r\nContent-Type: ").append(type);
  response.append("\r\nContent-Length: ").append(std::to_string(body.size()));
  response.append("\r\nConnection: close\r\n\r\n").append(body);
  send_all(c.fd.get(), response);
  // Read what the client sent beyond the head, so closing does not reset the
  // connection before it has the answer.
  ::shutdown(c.fd.get(), SHUT_WR);
  char sink[4096];
  while (::recv(c.fd.get(), sink, sizeof sink, MSG_DONTWAIT) > 0) {
  }
  c.fd.reset();
}

}  // namespace

Result<std::string> run_oidc_callback_server(std::chrono::seconds timeout, const CallbackListenerConfig& config) {
  const std::string authority = "127.0.0.1:" + std::to_string(config.port);
  UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!listener) return os_error("Failed to bind ", authority, errno);
  // SO_REUSEADDR only lets us bind over connections of an earlier wait still
  // in TIME_WAIT; it never shares a listening port (SO_REUSEPORT would).
  const int on = 1;
  ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(config.port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener.get(), 16) != 0) {
    return os_error("Failed to bind ", authority, errno);
  }

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::vector<std::unique_ptr<Connection>> connections;
  for (;;) {
    if (config.cancel && config.cancel->load(std::memory_order_seq_cst)) {
      return fail("OIDC callback cancelled by user");
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return fail("OIDC callback timed out");
    // Rounded up, so the last slice does not spin on a sub-millisecond rest.
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
    const auto slice = std::min<std::chrono::milliseconds>(remaining, kSlice);
    // A connection that has not sent its request by its deadline is closed.
    std::erase_if(connections, [now](const auto& c) { return now >= c->deadline; });

    std::vector<pollfd> fds;
    fds.push_back({listener.get(), POLLIN, 0});
    for (const auto& c : connections) fds.push_back({c->fd.get(), POLLIN, 0});
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(slice.count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      return os_error("Listener error", "", errno);
    }
    if (ready == 0) continue;

    for (std::size_t i = 1; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      Connection& c = *connections[i - 1];
      char buf[4096];
      const ssize_t n = ::recv(c.fd.get(), buf, sizeof buf, MSG_DONTWAIT);
      if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (n <= 0) {
        c.fd.reset();
        continue;
      }
      c.head.append(buf, static_cast<std::size_t>(n));
      auto line = callback_request_line(c.head);
      if (!line) {
        if (c.head.size() > kMaxHead) answer(c, "431 Request Header Fields Too Large", "text/plain; charset=utf-8", "");
        continue;
      }
      switch (judge_callback_request(*line, config.expected_state)) {
        case CallbackVerdict::kCallback:
          answer(c, "200 OK", "text/html; charset=utf-8", config.success_page);
          return "http://" + authority + line->target;
        case CallbackVerdict::kFailedCallback:
          answer(c, "200 OK", "text/html; charset=utf-8", config.failure_page);
          return "http://" + authority + line->target;
        case CallbackVerdict::kBadRequest:
          answer(c, "400 Bad Request", "text/plain; charset=utf-8", "Bad request");
          break;
        case CallbackVerdict::kNotFound: answer(c, "404 Not Found", "text/plain; charset=utf-8", "Not found"); break;
      }
    }
    std::erase_if(connections, [](const auto& c) { return !c->fd; });

    if (fds[0].revents & POLLIN) {
      for (;;) {
        const int fd = ::accept4(listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
          if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) break;
          return os_error("Listener error", "", errno);
        }
        auto c = std::make_unique<Connection>();
        c->fd.reset(fd);
        c->deadline = std::chrono::steady_clock::now() + config.connection_deadline;
        if (connections.size() >= kMaxConnections) connections.erase(connections.begin());  // the oldest
        connections.push_back(std::move(c));
      }
    }
  }
}

}  // namespace ovd::platform
