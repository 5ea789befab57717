// A scriptable HTTPS stand-in server on 127.0.0.1 for tests, with a
// throwaway CA made by the openssl command at test time.
//
// Each test registers the endpoints it needs (cpp-httplib handlers) before
// start(), and reads the request log afterwards. Helpers script the usual
// answers: SSE piece lists with gaps, trickled or silent bodies, resets
// mid-body, redirect chains. Loopback only: the server binds 127.0.0.1, and
// transport options route the names a test uses to it.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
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

// Logged as each request arrives (before its body is read).
struct LoggedRequest {
  std::string method;
  std::string path;  // with the query
  std::multimap<std::string, std::string> headers;  // as httplib keeps them (case-insensitive lookup)
  bool has_header(const std::string& name) const { return headers.find(name) != headers.end(); }
  std::string header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
  }
};

class HttpsStandin {
 public:
  // port 0: any free port.
  explicit HttpsStandin(int port = 0);
  ~HttpsStandin();  // stops the server; scripted waits end early
  HttpsStandin(const HttpsStandin&) = delete;
  HttpsStandin& operator=(const HttpsStandin&) = delete;

  // Register endpoints here, then start().
  httplib::Server& server() { return *server_; }
  void start();
  int port() const { return port_; }

  std::vector<LoggedRequest> requests() const;

  // "https://<host>:<port><path>".
  std::string url(const std::string& host, const std::string& path) const;
  // Options that send each of `hosts` (at this port) to the stand-in and
  // trust the test CA; the hosts' loopback peer is accepted.
  net::TransportOptions options(const std::vector<std::string>& hosts) const;

  // Sleeps in small steps; false once the stand-in is stopping.
  bool wait(std::chrono::milliseconds d) const;
  bool stopping() const { return stopping_.load(); }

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
