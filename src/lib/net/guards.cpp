/*
 * Judges URLs and numeric addresses by their text. Both URL checks parse first, require https and
 * a host, and work on the lower-cased host; one looks it up in a fixed list, the other
 * range-checks address literals and tests names by suffix. The bare-address check shares those
 * range tests, so a name that passes as a URL can still be refused by the address it resolves to.
 */
#include "lib/net/guards.hpp"

#include <algorithm>

#include "base/ascii.hpp"
#include "lib/build_config.hpp"
#include "lib/net/url.hpp"
#include "lib/text.hpp"

namespace ovd::net {
namespace {

bool public_ipv4(std::uint32_t a) {
  const unsigned first = a >> 24, second = (a >> 16) & 0xFF;
  if (first == 10 || first == 127) return false;
  if (first == 172 && second >= 16 && second <= 31) return false;
  if (first == 192 && second == 168) return false;
  if (first == 169 && second == 254) return false;
  if (first >= 224 && first <= 239) return false;
  return a != 0 && a != 0xFFFFFFFFu;
}

bool public_ipv6(const std::array<std::uint8_t, 16>& b) {
  const bool upper_zero = std::all_of(b.begin(), b.begin() + 10, [](std::uint8_t x) { return x == 0; });
  if (upper_zero && b[10] == 0xFF && b[11] == 0xFF)  // IPv4-mapped: judged by its IPv4 part
    return public_ipv4((std::uint32_t{b[12]} << 24) | (std::uint32_t{b[13]} << 16) | (std::uint32_t{b[14]} << 8) |
                       b[15]);
  const bool first15_zero = upper_zero && b[10] == 0 && b[11] == 0 && b[12] == 0 && b[13] == 0 && b[14] == 0;
  if (first15_zero && (b[15] == 0 || b[15] == 1)) return false;  // :: and ::1
  if ((b[0] & 0xFE) == 0xFC) return false;                       // fc00::/7
  // The mask keeps the top two bits of the second byte, so fe80 through febf match.
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return false;       // fe80::/10
  if (b[0] == 0xFF) return false;                                // ff00::/8
  return true;
}

}  // namespace

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const std::array<std::string, 7>& allowed_hosts() {
  static const std::array<std::string, 7> kHosts{
      ascii::lower(build::kSiteHost),   "www." + ascii::lower(build::kSiteHost), ascii::lower(build::kProxyHost),
      ascii::lower(build::kOpenAiHost), ascii::lower(build::kMistralHost),       ascii::lower(build::kAnthropicHost),
      ascii::lower(build::kGoogleHost)};
  return kHosts;
}

bool is_allowed_host(std::string_view url) {
  auto u = parse_url(url);
  if (!u || u->scheme() != "https" || !u->host()) return false;
  const auto host = ascii::lower(*u->host());
  const auto& hosts = allowed_hosts();
  return std::find(hosts.begin(), hosts.end(), host) != hosts.end();
}

bool is_public_https_url(std::string_view url) {
  auto u = parse_url(url);
  if (!u || u->scheme() != "https" || !u->host()) return false;
  const auto host = ascii::lower(*u->host());
  if (host == "localhost" || host == "127.0.0.1" || host == "0.0.0.0" || host == "[::1]") return false;
  if (u->host_kind() == HostKind::kIpv4) {
    auto v4 = parse_ipv4_literal(host);
    return v4 && public_ipv4(*v4);
  }
  if (u->host_kind() == HostKind::kIpv6) {
    auto v6 = parse_ipv6_literal(host);
    return v6 && public_ipv6(*v6);
  }
  // Address literals have returned above, so the suffix test sees names.
  return !host.ends_with(".local") && !host.ends_with(".internal");
}

bool is_public_ip(std::string_view address) {
  if (auto v4 = parse_ipv4_literal(address)) return public_ipv4(*v4);
  // A zone index ("fe80::1%eth0") is not part of the address.
  if (auto pct = address.find('%'); pct != std::string_view::npos) address = address.substr(0, pct);
  if (address.find(':') != std::string_view::npos) {
    if (auto v6 = parse_ipv6_literal(address)) return public_ipv6(*v6);
  }
  return false;
}

}  // namespace ovd::net
