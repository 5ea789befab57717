// The address guards of the network commands. Pure functions: no name is
// resolved and nothing is sent; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ovd::net {

// The seven allowed HTTPS hosts of this build, lower case: the site host,
// "www." + the site host, the proxy host, and the OpenAI, Mistral, Anthropic
// and Google Generative Language API hosts.
const std::array<std::string, 7>& allowed_hosts();

// True when text parses as an absolute WHATWG URL with the scheme "https"
// and a host equal to one of allowed_hosts(). Port, user information, path,
// query and fragment play no part; a trailing dot, an extra label or an IP
// address never matches.
bool is_allowed_host(std::string_view url);

// True when text parses as an absolute WHATWG URL with the scheme "https"
// and a host that is not "localhost", a loopback, private, link-local,
// multicast, unspecified or broadcast address literal (IPv4, IPv6, or
// IPv4-mapped IPv6), nor a name ending in ".local" or ".internal".
bool is_public_https_url(std::string_view url);

// The same address rules for a numeric address as the network reports it
// ("203.0.113.5", "::1", "::ffff:10.0.0.1"); false for text that is no
// address. Used on the peer a connection actually reached.
bool is_public_ip(std::string_view address);

}  // namespace ovd::net
