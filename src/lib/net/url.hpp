// Absolute URLs as the WHATWG URL Standard parses and serialises them.
//
// The subset the host needs: the basic URL parser without a base URL (so
// relative references fail), hosts (domains through UTS #46 to their ASCII
// form, IPv4 in every number form the standard accepts, IPv6, opaque hosts),
// and href serialisation. The result matches what a browser's `new URL(text)`
// gives for the same text. Pure; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovd::net {

enum class HostKind { kDomain, kIpv4, kIpv6, kOpaque, kEmpty };

class Url {
 public:
  // "https", "http", ... (lower case, no colon).
  const std::string& scheme() const { return scheme_; }
  bool is_special() const;
  // The serialised host: "example.com", "xn--bcher-kva.example", "127.0.0.1",
  // "[::1]", an opaque host as written, or "" (an empty host); nullopt when
  // the URL has none (e.g. "mailto:x").
  const std::optional<std::string>& host() const { return host_; }
  HostKind host_kind() const { return host_kind_; }
  // The explicit port; nullopt when absent or the scheme's default.
  std::optional<std::uint16_t> port() const { return port_; }
  // The explicit port, else the scheme's default port, else nullopt.
  std::optional<std::uint16_t> port_or_default() const;
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  // "/a/b", or the opaque path of a URL such as "mailto:x".
  std::string pathname() const;
  // "?q" or "" (an empty query also reads as "").
  std::string search() const;
  // The full serialisation, as the standard's href.
  std::string href() const;

 private:
  friend class UrlParser;
  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<std::string> host_;
  HostKind host_kind_ = HostKind::kEmpty;
  std::optional<std::uint16_t> port_;
  std::vector<std::string> path_;
  bool opaque_path_ = false;
  std::string opaque_;  // the path when opaque_path_
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// Parses text as an absolute URL; nullopt when the standard's parser fails.
// Text that is not valid UTF-8 is read with U+FFFD in place of bad bytes.
std::optional<Url> parse_url(std::string_view text);

// The IPv4 value of a host that parse_url serialised as dotted decimal.
std::optional<std::uint32_t> parse_ipv4_literal(std::string_view dotted);
// The 16 bytes of an IPv6 host, with or without its brackets.
std::optional<std::array<std::uint8_t, 16>> parse_ipv6_literal(std::string_view text);

}  // namespace ovd::net
