// The sign-in loopback listener: a minimal HTTP/1 server on 127.0.0.1 that
// waits for the browser's redirect to /callback.
//
// Binds 127.0.0.1:port only (no IPv6), with SO_REUSEADDR and never
// SO_REUSEPORT, so a second concurrent wait fails to bind. Waits in slices of
// at most 200 ms across the listening socket and every accepted connection
// (an idle preconnect socket cannot hold it up), reading the cancel flag at
// the start of each slice. A request whose target begins with "/callback"
// (any method) is answered 200 with the success page and ends the wait; any
// other request gets 404 "Not found" and the wait goes on. Each connection
// must deliver its request head within connection_deadline or is closed,
// and at most 32 are kept: a new one evicts the oldest, so idle local
// sockets can never starve the browser's callback. Every socket is closed
// before it returns, so the port is free again.
//
// Thread: a blocking-pool thread (it blocks for the whole wait).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace ovd::platform {

inline constexpr std::uint16_t kOidcCallbackPort = 19847;

struct CallbackListenerConfig {
  std::uint16_t port = kOidcCallbackPort;
  std::string_view success_page;  // served as "text/html; charset=utf-8"
  const std::atomic<bool>* cancel = nullptr;
  std::chrono::milliseconds connection_deadline{5000};
};

// The request target of a request head (the text between the first two
// spaces of its first line), once the head is complete (ended by an empty
// line); nullopt while it is not, "" when the line is malformed. Pure.
std::optional<std::string> callback_request_target(std::string_view head);

// "http://127.0.0.1:<port>" + the request target exactly as sent, or one of
// "Failed to bind 127.0.0.1:<port>: " + system error, "OIDC callback
// cancelled by user", "OIDC callback timed out", "Listener error: " + error.
// A timeout of zero binds, then times out at once.
Result<std::string> run_oidc_callback_server(std::chrono::seconds timeout, const CallbackListenerConfig& config);

}  // namespace ovd::platform
