// The allowlisted HTTP request command.
//
// Command handlers for the command table (dispatch.cpp): each reads its
// arguments with the ArgReader, runs its body and yields the answer's JSON
// text or the one error text.
#pragma once

#include <string>

#include "lib/app_handle.hpp"
#include "lib/args.hpp"
#include "lib/net/http_client.hpp"
#include "lib/records.hpp"
#include "base/result.hpp"

namespace ovd::commands {

// Worker thread. Reads `req` (the argument error of the command contract on
// a missing or malformed one) and answers the HttpResult.
Result<std::string> http_request(const ArgReader& args, AppHandle& app);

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

// Reads the `req` argument of http_request and stream_chat_request.
Result<ApiRequest> read_api_request(const ArgReader& args);

}  // namespace ovd::commands
