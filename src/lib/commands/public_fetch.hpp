// The public-page fetch.
//
// The body of the command table (dispatch.cpp), on a worker.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "base/result.hpp"
#include "lib/args.hpp"
#include "lib/net/http_client.hpp"
#include "lib/records.hpp"

namespace ovd::commands {

// Worker thread. fetch_public_page with the process's transport options.
Result<HttpResult> fetch_public_url(const UrlArgs& args);

inline constexpr std::size_t kPublicFetchBodyLimit = 10'485'760;  // inclusive
inline constexpr std::chrono::seconds kPublicFetchTimeLimit{20};  // the whole exchange
inline constexpr int kPublicFetchMaxRedirects = 10;

inline constexpr const char* kPublicUrlRefusal = "URL must be a public https address (no localhost, no private IPs)";

// The body: a plain GET with no headers or body of the program's own. The
// guard (is_public_https_url, plus names that are or end in "localhost" and
// names with a trailing dot) runs before anything is sent and again on every
// redirect target; and every address a name resolves to must pass the same
// address rules before a connection to it is opened, on every hop, so a
// refused address sees no connection, open port or closed, and the fetch
// ends with kPublicUrlRefusal. Redirects (301, 302, 303, 307, 308) are followed by hand, at
// most 10 in a row, all within the 20-second budget. Errors: kPublicUrlRefusal,
// "Request failed: " + d, "Read body failed: " + d,
// "Response too large (" + received + " bytes, limit 10485760)".
// The body is decoded as UTF-8 whatever the response declares.
Result<HttpResult> fetch_public_page(const std::string& url, const net::TransportOptions& options,
                                     std::chrono::milliseconds time_limit = kPublicFetchTimeLimit);

}  // namespace ovd::commands
