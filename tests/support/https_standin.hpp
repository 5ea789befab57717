// A scriptable HTTPS stand-in server on 127.0.0.1 for tests, with a
// throwaway CA made by the openssl command at test time.
//
// Each test registers the endpoints it needs (cpp-httplib handlers) before
// start(), and reads the request log afterwards. Helpers script the usual
// answers: SSE piece lists with gaps, trickled or silent bodies, resets
// mid-body, redirect chains, a connection dropped before any answer.
// Loopback only: the server binds 127.0.0.1, and transport options route the
// names a test uses to it. Writing to a client that has gone away must not
// end the process, so constructing a stand-in ignores SIGPIPE.
#pragma once

#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "lib/net/http_client.hpp"

namespace ovd::testing {

// One CA and one server certificate per process, in a private temp folder.
// The certificate names every allowed host, the stand-in names below and
// 127.0.0.1.
struct TestTls {
  std::string dir, ca_file, cert_file, key_file;
  static const TestTls& instance();
};

// Names that tests use for "public" pages; the certificate covers them.
inline const std::vector<std::string> kStandinPublicNames = {"public.example", "other.example", "hop.example"};

// One request as the stand-in received it.
struct LoggedRequest {
  std::chrono::system_clock::time_point at;
  std::string method;
  std::string path;          // the request target as sent: the path with the query, not decoded
  httplib::Headers headers;  // names as sent; lookup ignores case
  std::string body;          // empty when logged on arrival (before the body is read)
  bool has_header(const std::string& name) const { return headers.find(name) != headers.end(); }
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

// When a request enters the log: on arrival, before its body is read (so a
// request whose body never comes is still seen), or when a handler calls
// log() (with the body).
enum class RequestLog { kOnArrival, kByHandlers };

class HttpsStandin {
 public:
  // port 0: any free port.
  explicit HttpsStandin(int port = 0, RequestLog logging = RequestLog::kOnArrival);
  ~HttpsStandin();  // stops the server; scripted waits end early
  HttpsStandin(const HttpsStandin&) = delete;
  HttpsStandin& operator=(const HttpsStandin&) = delete;

  // Register endpoints here, then start().
  httplib::Server& server() { return *server_; }
  void start();
  int port() const { return port_; }

  std::vector<LoggedRequest> requests() const;
  void clear_requests();
  // Appends req (with its body) to the log; for RequestLog::kByHandlers.
  void log(const httplib::Request& req);

  // "https://<host>:<port><path>".
  std::string url(const std::string& host, const std::string& path) const;
  // Options that send each of `hosts` (at this port) to the stand-in and
  // trust the test CA; the hosts' loopback peer is accepted.
  net::TransportOptions options(const std::vector<std::string>& hosts) const;

  // Sleeps in small steps; false once the stand-in is stopping or
  // give_up() turns true.
  bool wait(std::chrono::milliseconds d, const std::function<bool()>& give_up = nullptr) const;
  bool stopping() const { return stopping_.load(); }

  // From a handler of req, on its thread. cpp-httplib hands handlers no
  // socket, so this finds the connection's by its two ends (this port, the
  // client's address and port); -1 when it is gone. The descriptor stays
  // cpp-httplib's: valid until the answer (its content provider included)
  // is done.
  int connection_socket(const httplib::Request& req) const;
  // Shuts the connection down: the client gets no answer at all (the
  // handler's answer then fails to send).
  void drop_connection(const httplib::Request& req) const;
  // Waits until the client closes its end of the connection, give_up()
  // turns true or the stand-in stops; false when the client went away. With
  // no socket (-1) only the last two end the wait.
  bool hold(int socket, const std::function<bool()>& give_up) const;
  // From a handler of req, on its thread: writes `bytes` to the client over
  // the connection's TLS session exactly as given (status line, headers and
  // body, none of cpp-httplib's, which always adds a Content-Type to a
  // body), then ends the session and the connection, so the handler's own
  // answer is never sent. False when the session is not at hand.
  bool send_raw(const httplib::Request& req, std::string_view bytes) const;

 private:
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;

  std::atomic<bool> stopping_{false};
  mutable std::mutex log_mutex_;
  std::vector<LoggedRequest> log_;
};

// A loopback port that nothing listens on (bound once, then closed).
int unused_loopback_port();

// One piece of a scripted body: wait `gap`, then send `bytes`.
struct Piece {
  std::string bytes;
  std::chrono::milliseconds gap{0};
};

// A chunked body of the pieces; with `reset_at_end` the connection is
// dropped after the last piece instead of ending the body.
void serve_pieces(const HttpsStandin& standin, httplib::Response& res, std::vector<Piece> pieces,
                  const std::string& content_type, bool reset_at_end = false);

// Headers, then nothing until the client goes away or the stand-in stops.
void serve_silence(const HttpsStandin& standin, httplib::Response& res, const std::string& content_type);

}  // namespace ovd::testing
