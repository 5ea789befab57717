// Reading the query of an address as a browser's URLSearchParams does
// (the WHATWG application/x-www-form-urlencoded parser). Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ovd {

// Every "%" followed by two hexadecimal digits as the byte they name; every
// other byte, a "%" without two digits included, unchanged.
std::string percent_decode(std::string_view text);

// The name and value pairs of a query (without its "?"), in order: split at
// "&", empty pieces skipped, each split at its first "=" (none: an empty
// value), "+" read as a space, then percent-decoded.
std::vector<std::pair<std::string, std::string>> parse_form_query(std::string_view query);

// The value of the first pair named name, as URLSearchParams.get gives it.
std::optional<std::string> form_query_value(std::string_view query, std::string_view name);

}  // namespace ovd
