// Header rules: request header validation (a value that passes holds no
// control byte but TAB), the outgoing checks, and the response side
// (charset, encoding, the filtered map) on any bytes.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "fuzz_input.hpp"
#include "lib/net/http_headers.hpp"
#include "lib/net/outgoing.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ovd::fuzz::Input in(data, size);
  const std::string url(in.text());
  const std::string name(in.text());
  const std::string value(in.text());
  if (ovd::net::is_header_value(value)) {
    for (unsigned char c : value)
      if ((c < 0x20 && c != '\t') || c == 0x7F) ovd::fuzz::broken("a valid value holds no control byte but TAB");
  }
  if (ovd::net::is_header_name(name) && name.find_first_of(":\r\n ") != std::string::npos)
    ovd::fuzz::broken("a header name is a token");
  const auto check = ovd::net::check_outgoing(url, {{name, value}}, std::string(in.text()));
  if (check.verdict == ovd::net::OutgoingCheck::Verdict::kSend &&
      (!ovd::net::is_header_name(name) || !ovd::net::is_header_value(value)))
    ovd::fuzz::broken("nothing is sent with a bad header");
  ovd::net::RawHeaders raw{{name, value}};
  while (!in.empty()) raw.emplace_back(std::string(in.text()), std::string(in.text()));
  (void)ovd::net::content_type_charset(value);
  (void)ovd::net::response_encoding(raw);
  for (const auto& [k, v] : ovd::net::filter_response_headers(raw))
    if (!ovd::net::is_visible_ascii(v)) ovd::fuzz::broken("kept response values are visible ASCII");
  return 0;
}
