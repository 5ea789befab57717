// The checks before a request leaves for one of the allowed hosts, shared
// by http_request and the streaming chat command. Pure; any thread.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "lib/net/url.hpp"

namespace ovd::net {

struct OutgoingCheck {
  enum class Verdict {
    kSend,            // url holds the parsed address
    kUnapprovedHost,  // not an https address of an allowed host
    kInvalidRequest,  // problem describes the header or body that would break the request
  };
  Verdict verdict = Verdict::kUnapprovedHost;
  std::optional<Url> url;
  std::string problem;
};

// In order: the allowlist (is_allowed_host), every header name (an HTTP
// token: "invalid HTTP header name \"<name>\"") and value (no control
// character but TAB: "invalid HTTP header value for \"<name>\""), and a body
// of valid UTF-8 ("the request body is not valid UTF-8").
OutgoingCheck check_outgoing(std::string_view url, const std::map<std::string, std::string>& headers,
                             const std::optional<std::string>& body);

}  // namespace ovd::net
