/*
 * Fetches one page with a GET and follows its redirects in a loop, so that guarded() judges each
 * target before a request goes to it. One exchange, one deadline and one set of callbacks serve
 * all hops. The callbacks fill the body, the byte count and the size flag, which the loop reads
 * afterwards to choose the error text. The first response without a redirect to follow becomes the
 * result, whatever its status.
 */
#include "lib/commands/public_fetch.hpp"

#include "lib/net/guards.hpp"
#include "lib/net/http_headers.hpp"
#include "lib/text.hpp"

namespace ovd::commands {
namespace {

using Clock = std::chrono::steady_clock;

// The guard and the fetch's own additions: curl resolves "localhost" and
// "*.localhost" to loopback by itself, and a trailing dot names the same
// host while slipping past text comparisons.
std::optional<net::Url> guarded(std::string_view text) {
  if (!net::is_public_https_url(text)) return std::nullopt;
  auto url = net::parse_url(text);
  if (!url || !url->host()) return std::nullopt;
  if (url->host_kind() == net::HostKind::kDomain) {
    const auto& host = *url->host();
    // The suffix includes its dot, so "app.localhost" is refused while "mylocalhost" passes this
    // test.
    if (host == "localhost" || host.ends_with(".localhost") || host.ends_with(".")) return std::nullopt;
  }
  return url;
}

bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

Result<HttpResult> fetch_public_page(const std::string& text, const net::TransportOptions& options,
                                     std::chrono::milliseconds time_limit) {
  auto url = guarded(text);
  if (!url) return fail(kPublicUrlRefusal);

  const auto deadline = Clock::now() + time_limit;
  net::Exchange exchange;
  if (!exchange.valid()) return fail("Client build failed: could not create an HTTP client");
  std::string body;
  std::size_t received = 0;
  bool too_large = false;
  std::string current_host;
  net::Exchange::Callbacks callbacks;
  callbacks.on_data = [&](std::string_view piece) {
    received += piece.size();
    // Counting before appending keeps body within the limit: 10,485,760 bytes pass, one more stops
    // the transfer and its piece is not stored. received then holds the bytes seen up to the stop,
    // not the full size of the page.
    if (received > kPublicFetchBodyLimit) {
      too_large = true;
      return false;
    }
    body.append(piece);
    return true;
  };
  callbacks.accept_peer = [&](std::string_view ip) {
    if (net::is_public_ip(ip)) return true;
#if defined(OVD_TEST_HOOKS)
    // The test hooks send named hosts to loopback stand-ins.
    if (options.names_test_host(current_host)) return ip.rfind("127.", 0) == 0 || ip == "::1";
#endif
    return false;
  };
  const std::map<std::string, std::string> no_headers;

  // redirects counts those already followed, so the eleventh is refused at 10 + 1 > 10. body and
  // received start again on each hop; otherwise a redirect's own text would end up in the final
  // page.
  for (int redirects = 0;; ++redirects) {
    body.clear();
    received = 0;
    current_host = url->host().value_or("");
    // Each hop gets only what is left: after 15 of 20 seconds the next one has 5. Less than a
    // millisecond left truncates to 0 and counts as timed out.
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (remaining.count() <= 0)
      return fail("Request failed: operation timed out after " + std::to_string(time_limit.count()) + " milliseconds");
    const auto outcome = exchange.perform(*url, "GET", no_headers, std::nullopt, options, callbacks, remaining);
    switch (outcome) {
      case net::Exchange::Outcome::kHostMismatch:
      case net::Exchange::Outcome::kPeerRefused: return fail(kPublicUrlRefusal);
      case net::Exchange::Outcome::kStopped:
        if (too_large)
          return fail("Response too large (" + std::to_string(received) + " bytes, limit " +
                      std::to_string(kPublicFetchBodyLimit) + ")");
        return fail("Read body failed: stopped");
      case net::Exchange::Outcome::kFailed:
        // Once the response head has arrived, a failure belongs to the body, hence the different
        // prefix.
        if (exchange.head_received()) return fail("Read body failed: " + exchange.description());
        return fail("Request failed: " + exchange.description());
      case net::Exchange::Outcome::kCompleted: break;
    }
    const auto& head = exchange.head();
    // A redirect status for which the exchange gives no target is returned as an ordinary
    // response.
    auto target = is_followed_redirect(head.status) ? exchange.redirect_url() : std::nullopt;
    if (!target) {
      HttpResult result;
      result.status = static_cast<std::uint16_t>(head.status);
      result.headers = net::filter_response_headers(head.headers);
      result.body = text::to_utf8_lossy(body);
      return result;
    }
    if (redirects + 1 > kPublicFetchMaxRedirects)
      return fail("Request failed: too many redirects (more than " + std::to_string(kPublicFetchMaxRedirects) + ")");
    url = guarded(*target);
    if (!url) return fail(kPublicUrlRefusal);
  }
}

Result<HttpResult> fetch_public_url(const UrlArgs& args) {
  return fetch_public_page(args.url, net::transport_options());
}

}  // namespace ovd::commands
