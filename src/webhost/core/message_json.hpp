// Reading a call's message, the JSON text {"cmd": …, "args": {…}, …} that a
// page posts (or a harness line), into its JSON value.
//
// The value is the JSON library's parse of the text, with one exception: a
// member of the top-level "args" object that the command reads as a byte
// list (byte_list(cmd, key) true, cmd being the top-level "cmd" text) and
// whose value is a plain list of integers 0 to 255 ("[37,80,68]": digits
// without sign, fraction or exponent, JSON's white space allowed) is a
// binary value of those bytes instead of an array of a million numbers.
// Reading a megabyte that way is a scan of its digits; as an array it
// costs a JSON value per byte, built and freed. Any other list (a value
// outside 0 to 255, a fraction, a text, a nested list, an invalid one) is
// left to the library's parse, so every refusal of the argument reader
// stays as it was; so is every other member and every other command's
// message. Invalid JSON is the library's discarded value, as before. Pure;
// any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string_view>

namespace ovd::webhost {

// Whether command cmd reads its argument key as a byte list.
using ByteListFields = std::function<bool(std::string_view cmd, std::string_view key)>;

nlohmann::json parse_message(std::string_view text, const ByteListFields& byte_list);

}  // namespace ovd::webhost
