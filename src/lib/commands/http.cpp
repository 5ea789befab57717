#include "lib/commands/http.hpp"

#include "lib/net/encoding.hpp"
#include "lib/net/guards.hpp"
#include "lib/net/http_headers.hpp"
#include "lib/text.hpp"

namespace ovd::commands {
namespace {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

Result<ApiRequest> read_api_request(const ArgReader& args) {
  const auto* v = args.member("req");
  if (!v) return args.missing("req");
  auto req = parse_api_request(*v);
  if (!req) return args.invalid("req", req.error().text);
  return req;
}

Result<HttpResult> send_http_request(const ApiRequest& req, const net::TransportOptions& options) {
  const std::string refusal = "Refusing request to unapproved host: " + req.url;
  if (!net::is_allowed_host(req.url)) return fail(refusal);
  const auto url = net::parse_url(req.url);
  if (!url) return fail(refusal);
  auto request_failed = [&](const std::string& description) {
    return fail("Request failed: " + description + " (url: " + req.url + ", method: " + req.method + ")");
  };

  const std::string m = upper(req.method);
  const std::string method = m == "PUT" || m == "POST" || m == "DELETE" ? m : "GET";
  // A header that would break the request fails the send before anything leaves.
  for (const auto& [name, value] : req.headers) {
    if (!net::is_header_name(name)) return request_failed("invalid HTTP header name \"" + name + "\"");
    if (!net::is_header_value(value)) return request_failed("invalid HTTP header value for \"" + name + "\"");
  }
  if (req.body && !text::is_valid_utf8(*req.body)) return request_failed("the request body is not valid UTF-8");

  std::string raw_body;
  net::Exchange exchange;
  net::Exchange::Callbacks callbacks;
  callbacks.on_data = [&](std::string_view piece) {
    raw_body.append(piece);
    return true;
  };
  const auto outcome = exchange.perform(*url, method, req.headers, req.body, options, callbacks);
  switch (outcome) {
    case net::Exchange::Outcome::kHostMismatch: return fail(refusal);
    case net::Exchange::Outcome::kCompleted: break;
    default:
      if (exchange.head_received()) return fail("Read body failed: " + exchange.description());
      return request_failed(exchange.description());
  }
  HttpResult result;
  result.status = static_cast<std::uint16_t>(exchange.head().status);
  result.headers = net::filter_response_headers(exchange.head().headers);
  result.body = net::decode(raw_body, net::response_encoding(exchange.head().headers));
  return result;
}

Result<std::string> http_request(const ArgReader& args, AppHandle&) {
  auto req = read_api_request(args);
  if (!req) return std::move(req).take_error();
  auto result = send_http_request(*req, net::transport_options());
  if (!result) return std::move(result).take_error();
  return serialize_http_result(*result);
}

}  // namespace ovd::commands
