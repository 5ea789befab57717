// The OrvaCo stand-in's core: one HTTPS server that plays the account
// server, the proxy and the providers by Host header, and one plain-HTTP
// control server that scripts it (the control API is described in main.cpp
// and in tests/e2e/lib/standin.mjs).
//
// A request is answered by the first queued answer of its endpoint (method,
// host role, path) that matches it, else by the endpoint's default handler,
// else 404. Default handlers run under the stand-in's lock and must not
// block; a stream plays after its handler has returned, outside the lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "account.hpp"
#include "catalogue.hpp"
#include "https_standin.hpp"
#include "proxy_turns.hpp"
#include "routes.hpp"
#include "script.hpp"
#include "usage.hpp"

namespace ovd::standin {

// Everything a script or default handler may change; guarded by the
// stand-in's lock.
struct State {
  Scripts scripts;
  Account account;
  Usage usage;
  Catalogue catalogue;
  ProxyTurns proxy_turns;
};

class Standin {
 public:
  struct Ports {
    int https = 0;    // 0: any free port
    int control = 0;  // 0: any free port
  };
  explicit Standin(Ports ports);
  ~Standin();  // stops both servers; held answers end
  Standin(const Standin&) = delete;
  Standin& operator=(const Standin&) = delete;

  void start();
  int port() const { return https_.port(); }
  int control_port() const { return control_port_; }

 private:
  void handle(const httplib::Request& req, httplib::Response& res);
  void play(const Answer& answer, Exchange& x, const Route* route, std::vector<std::string> params);
  void reset();
  void register_control();
  // The control port's bodies (see main.cpp); they throw
  // std::invalid_argument for a bad request.
  Json add_scripts(const httplib::Request& req);
  Json read_scripts(const httplib::Request& req);
  Json clear_scripts(const httplib::Request& req);
  Json read_requests(const httplib::Request& req);
  Json clear_requests(const httplib::Request& req);
  Json reset_all(const httplib::Request& req);
  Json read_state(const httplib::Request& req);
  Json read_state_locked() const;  // under the lock
  Json seed_state(const httplib::Request& req);
  Json issue_tokens(const httplib::Request& req);
  Json read_usage(const httplib::Request& req);
  Json seed_usage(const httplib::Request& req);
  Json read_proxy(const httplib::Request& req);
  Json set_proxy(const httplib::Request& req);
  Json clear_proxy(const httplib::Request& req);

  std::vector<Route> routes_;
  std::mutex mutex_;
  State state_;
  std::atomic<std::uint64_t> requests_{0};
  // Raised by every reset: answers held or streaming under an older epoch end.
  std::atomic<std::uint64_t> epoch_{0};
  httplib::Server control_;
  int control_port_ = 0;
  std::thread control_thread_;
  // Last, so that it stops (and its handlers end) before the rest goes.
  testing::HttpsStandin https_;
};

}  // namespace ovd::standin
