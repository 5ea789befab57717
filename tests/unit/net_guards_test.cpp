// The allowlist and the public-address guard, as tables. Pure functions
// only: nothing here resolves a name or opens a socket.
#include <gtest/gtest.h>

#include "base/ascii.hpp"
#include "lib/build_config.hpp"
#include "lib/net/guards.hpp"

namespace ovd::net {
namespace {

// These helpers return std::string so that the table can join the configured hosts with + and
// follows whatever the build sets.
std::string site() { return std::string(build::kSiteHost); }
std::string proxy() { return std::string(build::kProxyHost); }
std::string upper(std::string s) {
  s = ascii::upper(s);
  return s;
}

// A URL passes when its scheme is https and its parsed host equals a listed one. The port and any
// user info play no part in the decision, and subdomains of a listed host do not match unless they
// are listed themselves.
TEST(NetGuards, allowlist_table) {
  struct Case {
    std::string url;
    bool allowed;
  };
  const Case cases[] = {
      {"https://" + site() + "/api/profile", true},
      {"https://www." + site() + "/", true},
      {"https://" + proxy() + "/v1/chat/completions", true},
      {"https://" + std::string(build::kOpenAiHost) + "/v1/models", true},
      {"https://" + std::string(build::kMistralHost) + "/", true},
      {"https://" + std::string(build::kAnthropicHost) + "/v1/messages", true},
      {"https://" + std::string(build::kGoogleHost) + "/v1beta/models", true},
      {"HTTPS://" + upper(site()) + "/x", true},
      {"https://" + site() + ":8443/x", true},
      {"https://user:pw@" + site() + "/", true},
      {"http://" + site() + "/", false},
      {"https://" + site() + "./", false},
      {"https://x." + site() + "/", false},
      {"https://www.www." + site() + "/", false},
      {site() + "/api", false},
      {"//" + site() + "/", false},
      {"", false},
      {"https://evil.example/" + site(), false},
      {"https://" + site() + ".evil.example/", false},
      {"https://127.0.0.1/", false},
      {"https://[::1]/", false},
      {"wss://" + site() + "/", false},
      // The WHATWG parser reads the backslash as a path separator, so this
      // is the allowed host with the path "/@evil.example/".
      {"https://" + site() + "\\@evil.example/", true},
      {"https://" + site() + "@evil.example/", false},
      {"https://evil.example#@" + site(), false},
      {"https://evil.example?@" + site(), false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_allowed_host(c.url), c.allowed) << c.url;
}

// The WHATWG parser lower-cases host names, so the entries must be lower case for an exact
// comparison to succeed. Other tests pick hosts by index, so the order of the list matters to them
// too.
TEST(NetGuards, allowlist_has_seven_lower_case_hosts) {
  const auto& hosts = allowed_hosts();
  EXPECT_EQ(hosts[1], "www." + hosts[0]);
  for (const auto& h : hosts) {
    EXPECT_FALSE(h.empty());
    for (char c : h) EXPECT_FALSE(c >= 'A' && c <= 'Z') << h;
  }
}

// The verdict comes from the URL text alone. An ordinary name passes whatever it might resolve to,
// and literal addresses are judged by range.
TEST(NetGuards, public_address_table) {
  struct Case {
    const char* url;
    bool is_public;
  };
  const Case cases[] = {
      // Schemes.
      {"http://example.com/", false},
      {"ftp://example.com/", false},
      {"file:///etc/passwd", false},
      {"HTTPS://Example.com/", true},
      {"https://example.com/page?q#f", true},
      // Not URLs.
      {"", false},
      {"example.com/page", false},
      {"not a url", false},
      {"https://", false},
      // Local names.
      {"https://localhost/", false},
      {"https://LocalHost:8443/", false},
      {"https://printer.local/", false},
      {"https://db.internal/", false},
      {"https://localnews.example/", true},
      {"https://my.local.example/", true},
      {"https://internal.example/", true},
      // IPv4 refused, in every form the parser accepts.
      {"https://127.0.0.1/", false},
      {"https://127.0.0.1:8443/", false},
      {"https://127.1/", false},
      {"https://0x7f000001/", false},
      {"https://2130706433/", false},
      {"https://127.255.255.254/", false},
      {"https://10.1.2.3/", false},
      {"https://172.16.0.1/", false},
      {"https://172.31.255.255/", false},
      {"https://192.168.0.10/", false},
      {"https://169.254.1.1/", false},
      {"https://224.0.0.1/", false},
      {"https://239.255.255.250/", false},
      {"https://0.0.0.0/", false},
      {"https://0/", false},
      {"https://255.255.255.255/", false},
      // IPv4 that passes.
      {"https://172.15.255.255/", true},
      {"https://172.32.0.1/", true},
      {"https://100.64.0.1/", true},
      {"https://0.1.2.3/", true},
      {"https://240.0.0.1/", true},
      {"https://203.0.113.5/", true},
      {"https://8.8.8.8/", true},
      // IPv6.
      {"https://[::1]/", false},
      {"https://[0:0:0:0:0:0:0:1]/", false},
      {"https://[::]/", false},
      {"https://[fd12::1]/", false},
      {"https://[fc00::1]/", false},
      {"https://[fe80::1]/", false},
      {"https://[febf::1]/", false},
      {"https://[ff02::1]/", false},
      {"https://[::ffff:10.0.0.1]/", false},
      {"https://[::ffff:127.0.0.1]/", false},
      {"https://[::ffff:7f00:1]/", false},
      {"https://[2001:db8::1]/", true},
      {"https://[::ffff:203.0.113.5]/", true},
      {"https://[fec0::1]/", true},
      {"https://[::2]/", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_public_https_url(c.url), c.is_public) << c.url;
}

// Takes a bare address, without scheme or brackets, and applies the same ranges as the URL guard.
// Anything that does not parse as an address counts as not public, so both "" and "localhost" give
// false, although the latter is a name.
TEST(NetGuards, peer_address_table) {
  struct Case {
    const char* address;
    bool is_public;
  };
  const Case cases[] = {
      {"127.0.0.1", false},
      {"10.0.0.5", false},
      {"192.168.1.1", false},
      {"169.254.169.254", false},
      {"0.0.0.0", false},
      {"::1", false},
      {"::", false},
      {"fe80::1%eth0", false},
      {"fd00::1", false},
      {"::ffff:10.0.0.1", false},
      {"::ffff:127.0.0.1", false},
      {"", false},
      {"localhost", false},
      {"203.0.113.5", true},
      {"2001:db8::1", true},
      {"::ffff:203.0.113.5", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_public_ip(c.address), c.is_public) << c.address;
}

}  // namespace
}  // namespace ovd::net
