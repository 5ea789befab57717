// The WHATWG URL parser on any text: no crash, and what it serialises
// parses again to the same href.
#include <cstddef>
#include <cstdint>

#include "fuzz_input.hpp"
#include "lib/net/url.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ovd::fuzz::Input in(data, size);
  const auto text = in.rest();
  const auto url = ovd::net::parse_url(text);
  if (!url) return 0;
  const std::string href = url->href();
  (void)url->pathname();
  (void)url->search();
  (void)url->port_or_default();
  const auto again = ovd::net::parse_url(href);
  if (!again) ovd::fuzz::broken("an href parses");
  if (again->href() != href) ovd::fuzz::broken("parsing an href gives it back");
  if (url->host()) {
    if (url->host_kind() == ovd::net::HostKind::kIpv4 && !ovd::net::parse_ipv4_literal(*url->host()))
      ovd::fuzz::broken("an IPv4 host reads back");
    if (url->host_kind() == ovd::net::HostKind::kIpv6 && !ovd::net::parse_ipv6_literal(*url->host()))
      ovd::fuzz::broken("an IPv6 host reads back");
  }
  return 0;
}
