// One HTTP exchange over libcurl, shared by the network commands.
//
// Each Exchange owns one easy handle (no share handle, no cookie engine, no
// cache), speaks HTTPS only, follows no redirect, and never reads standard
// input. The URL handed to curl is the WHATWG serialisation, and an
// exchange refuses to start when curl's own parse of it names another host
// than the WHATWG parser did. Not thread-safe; one thread per exchange.
//
// Test hooks (compiled only when OVD_TEST_HOOKS is defined; a release build
// contains neither the variables' names nor the code reading them):
//   OVD_TEST_RESOLVE  comma-separated entries. "host:port:address" pins a name
//                     as CURLOPT_RESOLVE does; "host:port:address:port2"
//                     reroutes the connection as CURLOPT_CONNECT_TO does (an
//                     empty port matches every port); "allowed:PORT" reroutes
//                     each of the seven allowed hosts to 127.0.0.1:PORT.
//                     fetch_public_url accepts a loopback peer only for a
//                     host named here.
//   OVD_TEST_CA_FILE  a PEM bundle that replaces the system's trusted CAs.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "lib/net/http_headers.hpp"
#include "lib/net/url.hpp"

namespace ovd::net {

struct TransportOptions {
  std::vector<std::string> resolve;     // CURLOPT_RESOLVE entries
  std::vector<std::string> connect_to;  // CURLOPT_CONNECT_TO entries
  std::string ca_file;                  // empty: the system's CAs
  // Hosts whose loopback peer the public-address peer check accepts (the
  // hosts that the entries above send to stand-ins). Test builds only.
  std::vector<std::string> trusted_test_hosts;
  bool names_test_host(std::string_view host) const;
};

// The options of this process: from the environment in the test build,
// always empty in a release build.
const TransportOptions& transport_options();
#if defined(OVD_TEST_HOOKS)
// Parses the OVD_TEST_RESOLVE text (exposed for tests of the hook itself).
TransportOptions parse_test_resolve(std::string_view text, std::string ca_file);
#endif

struct ResponseHead {
  long status = 0;
  RawHeaders headers;
};

class Exchange {
 public:
  enum class Outcome {
    kCompleted,     // the whole response arrived
    kStopped,       // a callback asked to stop
    kHostMismatch,  // curl's parse names another host: nothing was sent
    kPeerRefused,   // the peer check refused an address: nothing was sent to it
    kFailed,        // transport failure; see description()
  };

  struct Callbacks {
    // The final response's status line and headers have arrived.
    std::function<void(const ResponseHead&)> on_head;
    // One received piece of the body; false stops the exchange.
    std::function<bool(std::string_view)> on_data;
    // Called about once a second while waiting; false stops the exchange.
    std::function<bool()> on_tick;
    // Each address the exchange is about to connect to (every one that name
    // resolution gave and curl tries, on every hop), before the socket for
    // it exists; false refuses it, and then the exchange opens no further
    // connection and ends as kPeerRefused.
    std::function<bool(std::string_view ip)> accept_peer;
  };

  Exchange();
  ~Exchange();
  // False when the HTTP client could not be created.
  bool valid() const { return curl_ != nullptr; }
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;

  // method: "GET", "POST", "PUT" or "DELETE". Header names and values must
  // have passed is_header_name / is_header_value. A body (also an empty one)
  // is sent as is; none means no body at all.
  Outcome perform(const Url& url, std::string_view method, const std::map<std::string, std::string>& headers,
                  const std::optional<std::string>& body, const TransportOptions& options, const Callbacks& callbacks,
                  std::optional<std::chrono::milliseconds> timeout = std::nullopt);

  // After kFailed: the client's description of the failure.
  const std::string& description() const { return description_; }
  // Whether the final response's head had arrived (a failure after it is a
  // failure to read the body).
  bool head_received() const { return head_received_; }
  const ResponseHead& head() const { return head_; }
  // The absolute target of a redirect response, as curl resolves Location.
  std::optional<std::string> redirect_url() const;

 private:
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_write(char* data, std::size_t size, std::size_t count, void* self);
  static int on_progress(void* self, long long, long long, long long, long long);
  static int on_open_socket(void* self, int purpose, void* address);

  void* curl_ = nullptr;
  const Callbacks* callbacks_ = nullptr;
  ResponseHead head_;
  bool head_received_ = false;
  bool stopped_ = false;
  bool peer_refused_ = false;
  std::string description_;
  char error_buffer_[256] = {};
};

}  // namespace ovd::net
