// Compact JSON text for answers, events and scripts. Text that is not valid
// UTF-8 comes out with U+FFFD in its place instead of failing the write.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ovd::webhost {

// Json: nlohmann::json or nlohmann::ordered_json.
template <typename Json>
std::string dump_json(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Writers for answers built piece by piece (the SQL plug-in's rows), without
// a JSON value in between. Each appends exactly the text that dump_json
// writes for the same value: the same escapes, U+FFFD for bytes that are
// not UTF-8, the shortest form that reads back as the same double, and null
// for an infinity or NaN.
void append_json_string(std::string& out, std::string_view text);
void append_json_number(std::string& out, std::int64_t value);
void append_json_number(std::string& out, double value);

// The deepest nesting of arrays and objects that the command channel takes:
// the JSON writer and every copy recurse once per level, so a deeper value
// is refused before it is routed.
inline constexpr std::size_t kMaxJsonDepth = 256;

// Whether value nests arrays and objects more than limit levels deep (a
// scalar is level 0, [] and {} level 1). Iterative, so safe on any value.
bool nested_deeper_than(const nlohmann::json& value, std::size_t limit);

}  // namespace ovd::webhost
