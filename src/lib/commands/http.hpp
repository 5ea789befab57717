// The allowlisted HTTP request command.
//
// The body of the command table (dispatch.cpp), on a worker.
#pragma once

#include <string>
#include <tuple>

#include "base/result.hpp"
#include "lib/args.hpp"
#include "lib/net/http_client.hpp"
#include "lib/records.hpp"

namespace ovd::commands {

// The record of http_request and stream_chat_request.
struct RequestArgs {
  ApiRequest req;
  static constexpr auto fields() { return std::tuple{field("req", &RequestArgs::req)}; }
};

// send_http_request with the process's transport options.
Result<HttpResult> http_request(const RequestArgs& args);

// The body. The allowlist runs first; a refusal, a bad header or a transport
// failure sends nothing further. Errors, word for word:
//   "Refusing request to unapproved host: " + url
//   "Request failed: " + description + " (url: " + url + ", method: " + method + ")"
//   "Read body failed: " + description
// url and method are quoted as the page sent them. Every HTTP status is a
// result. Methods PUT, POST and DELETE (any case) are sent as such, all else
// as GET; redirects are not followed; the body decodes by the response's
// charset.
Result<HttpResult> send_http_request(const ApiRequest& req, const net::TransportOptions& options);

}  // namespace ovd::commands
