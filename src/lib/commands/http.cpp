/*
 * Sends one request to an approved host and returns the complete answer as a record.
 * send_http_request checks the URL, headers and body first, then runs the exchange while a
 * callback gathers the body, and last maps the outcome to an error text or a result.
 */
#include "lib/commands/http.hpp"

#include "base/ascii.hpp"
#include "lib/net/encoding.hpp"
#include "lib/net/http_headers.hpp"
#include "lib/net/outgoing.hpp"

namespace ovd::commands {

Result<HttpResult> send_http_request(const ApiRequest& req, const net::TransportOptions& options) {
  const std::string refusal = "Refusing request to unapproved host: " + req.url;
  auto request_failed = [&](const std::string& description) {
    return fail("Request failed: " + description + " (url: " + req.url + ", method: " + req.method + ")");
  };
  // A header or body that would break the request fails the send before anything leaves.
  const auto check = net::check_outgoing(req.url, req.headers, req.body);
  if (check.verdict == net::OutgoingCheck::Verdict::kUnapprovedHost) return fail(refusal);
  if (check.verdict == net::OutgoingCheck::Verdict::kInvalidRequest) return request_failed(check.problem);

  const std::string m = ascii::upper(req.method);
  // The upper-cased copy serves only this choice: "post" is sent as POST and "PATCH" as GET, while
  // error texts quote req.method unchanged.
  const std::string method = m == "PUT" || m == "POST" || m == "DELETE" ? m : "GET";
  std::string raw_body;
  net::Exchange exchange;
  net::Exchange::Callbacks callbacks;
  callbacks.on_data = [&](std::string_view piece) {
    // Pieces are joined as raw bytes and decoded once at the end, since a multi-byte character can
    // be split between two of them.
    raw_body.append(piece);
    return true;
  };
  const auto outcome = exchange.perform(*check.url, method, req.headers, req.body, options, callbacks);
  switch (outcome) {
    case net::Exchange::Outcome::kHostMismatch: return fail(refusal);
    case net::Exchange::Outcome::kCompleted: break;
    default:
      // Once the head has arrived, a failure belongs to the body; before that, the request itself
      // failed.
      if (exchange.head_received()) return fail("Read body failed: " + exchange.description());
      return request_failed(exchange.description());
  }
  HttpResult result;
  result.status = static_cast<std::uint16_t>(exchange.head().status);
  result.headers = net::filter_response_headers(exchange.head().headers);
  result.body = net::decode(raw_body, net::response_encoding(exchange.head().headers));
  return result;
}

Result<HttpResult> http_request(const RequestArgs& args) {
  return send_http_request(args.req, net::transport_options());
}

}  // namespace ovd::commands
