// Header rules shared by the network commands. Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib/net/encoding.hpp"

namespace ovd::net {

// Response headers as received, in order, repeated names once per value.
using RawHeaders = std::vector<std::pair<std::string, std::string>>;

// An HTTP token (RFC 9110 tchar), non-empty: the only acceptable request
// header names.
bool is_header_name(std::string_view name);
// No control character but TAB (0x00 to 0x08, 0x0A to 0x1F and 0x7F are
// refused): the only acceptable request header values. CR and LF would
// split or end the header block, and the others are invalid in a field
// value (RFC 9110) and can confuse a server or a proxy on the way.
bool is_header_value(std::string_view value);

// Every byte TAB or 0x20..0x7E.
bool is_visible_ascii(std::string_view value);

// The response-header map of the commands: names lower-cased; a value is kept
// only when visible ASCII; a later kept value replaces an earlier one of the
// same name, a skipped one leaves the earlier in place.
std::unordered_map<std::string, std::string> filter_response_headers(const RawHeaders& raw);

// The "charset" parameter of a Content-Type value that parses as a MIME type
// (WHATWG MIME Sniffing's parser), or nullopt.
std::optional<std::string> content_type_charset(std::string_view content_type);

// The body's encoding: the charset of the first Content-Type header, used
// only when that value is visible ASCII and parses, resolved as an Encoding
// Standard label; otherwise (missing or unknown label) UTF-8.
Encoding response_encoding(const RawHeaders& raw);

}  // namespace ovd::net
