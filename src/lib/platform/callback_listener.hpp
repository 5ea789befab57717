// The sign-in loopback listener: a minimal HTTP/1 server on 127.0.0.1 that
// waits for the browser's redirect to /callback.
//
// Binds 127.0.0.1:port only (no IPv6), with SO_REUSEADDR and never
// SO_REUSEPORT, so a second concurrent wait fails to bind. Waits in slices of
// at most 200 ms across the listening socket and every accepted connection
// (an idle preconnect socket cannot hold it up), reading the cancel flag at
// the start of each slice. Which request ends the wait, and what each one is
// answered, is judge_callback_request's rule below. Each connection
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
  // Served instead of success_page for an awaited callback that carries a
  // non-empty `error` parameter (the sign-in did not complete).
  std::string_view failure_page;
  // The `state` the sign-in in progress sent; none: any callback will do.
  std::optional<std::string> expected_state;
  const std::atomic<bool>* cancel = nullptr;
  std::chrono::milliseconds connection_deadline{5000};
};

struct RequestLine {
  std::string method;
  std::string target;  // as sent: path and query, or another form
};

// The method and request target of a request head (the first line's words
// before and after its first space), once the head is complete (ended by an
// empty line); nullopt while it is not, an empty target when the line is
// malformed. Pure.
std::optional<RequestLine> callback_request_line(std::string_view head);

enum class CallbackVerdict {
  kCallback,        // 200 with the success page; the wait ends
  kFailedCallback,  // 200 with the failure page; the wait ends
  kBadRequest,      // 400 "Bad request"; the wait goes on
  kNotFound,        // 404 "Not found"; the wait goes on
};

// Pure. Without an expected state: a target that begins with "/callback"
// (any method, also /callbackX) ends the wait, any other target (such as
// /favicon.ico) is not found, and a malformed line is a bad request. With
// one, only a GET whose path is exactly /callback and whose first `state`
// parameter (form-decoded, as the page reads it) equals expected_state,
// compared in constant time, ends the wait, with or without `code` or
// `error`; a failed callback when its `error` is non-empty. Any other
// request to a path that begins with "/callback", and an absolute-form or
// other target, is a bad request; other paths are not found.
CallbackVerdict judge_callback_request(const RequestLine& line, const std::optional<std::string>& expected_state);

// "http://127.0.0.1:<port>" + the request target exactly as sent, or one of
// "Failed to bind 127.0.0.1:<port>: " + system error, "OIDC callback
// cancelled by user", "OIDC callback timed out", "Listener error: " + error.
// A timeout of zero binds, then times out at once.
Result<std::string> run_oidc_callback_server(std::chrono::seconds timeout, const CallbackListenerConfig& config);

}  // namespace ovd::platform
