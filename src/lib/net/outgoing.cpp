/*
 * Vets a request in order of host, headers and body, and stops at the first problem. The parsed
 * URL is returned with the verdict, so the caller need not parse it again.
 */
#include "lib/net/outgoing.hpp"

#include "lib/net/guards.hpp"
#include "lib/net/http_headers.hpp"
#include "lib/text.hpp"

namespace ovd::net {

OutgoingCheck check_outgoing(std::string_view url, const std::map<std::string, std::string>& headers,
                             const std::optional<std::string>& body) {
  OutgoingCheck check;
  if (!is_allowed_host(url)) return check;
  check.url = parse_url(url);
  if (!check.url) return check;
  // Set ahead of the checks so that each early return below carries it; kSend replaces it after
  // all have passed.
  check.verdict = OutgoingCheck::Verdict::kInvalidRequest;
  for (const auto& [name, value] : headers) {
    if (!is_header_name(name)) {
      check.problem = "invalid HTTP header name \"" + name + "\"";
      return check;
    }
    if (!is_header_value(value)) {
      check.problem = "invalid HTTP header value for \"" + name + "\"";
      return check;
    }
  }
  if (body && !text::is_valid_utf8(*body)) {
    check.problem = "the request body is not valid UTF-8";
    return check;
  }
  check.verdict = OutgoingCheck::Verdict::kSend;
  return check;
}

}  // namespace ovd::net
