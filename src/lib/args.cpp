/*
 * Turns members of a call's JSON arguments into typed C++ values, or into an error text naming
 * what was found and what was expected. Each read overload looks its key up through member, checks
 * the JSON type, then writes the result to out. Whole numbers all pass through unsigned_value,
 * which holds the sign and range rules, while wrong types are worded by type_error and
 * describe_json. Failures leave through invalid, which adds the command and the key.
 */
#include "lib/args.hpp"

#include <limits>

#include "webhost/core/arg_error.hpp"

namespace ovd {

// Scalars are quoted with their value, while arrays and objects give only their kind, so a large
// argument cannot swell the error text. Binary values fall to the default and read "value".
std::string describe_json(const nlohmann::json& value) {
  using T = nlohmann::json::value_t;
  switch (value.type()) {
    case T::null: return "null";
    case T::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case T::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case T::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case T::number_float: return "floating point `" + value.dump() + "`";
    // The replace handler matters: with the default one, dump throws on a string that is not valid
    // UTF-8, and building an error text would itself fail.
    case T::string: return "string " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case T::array: return "sequence";
    case T::object: return "map";
    default: return "value";
  }
}

// For example, the number 42 where a text is wanted gives "invalid type: integer `42`, expected a
// string".
std::string type_error(const nlohmann::json& value, std::string_view expected) {
  return "invalid type: " + describe_json(value) + ", expected " + std::string(expected);
}

// Arguments that are not an object count as having no members, so required keys are reported
// missing and optional ones stay empty. A member holding null is still found; each reader decides
// what null means. The pointer refers into args_ and lives only as long as that JSON.
const nlohmann::json* ArgReader::member(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

Error ArgReader::invalid(std::string_view key, std::string_view reason) const {
  return webhost::arg_error(command_, key, reason);
}

Error ArgReader::missing(std::string_view key) const {
  return invalid(key, "command " + std::string(command_) + " missing required key " + std::string(key));
}

namespace {

// A non-negative integer that fits max, or the reader's reason.
Result<std::uint64_t> unsigned_value(const nlohmann::json& v, std::uint64_t max, std::string_view name) {
  // Must come before the signed test, because is_number_integer is also true for unsigned storage.
  // A value of 2^63 or more read as int64_t would turn negative and be refused.
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > max) return fail("invalid value: integer `" + std::to_string(n) + "`, expected " + std::string(name));
    return n;
  }
  if (v.is_number_integer()) {  // signed storage: parsed negatives, or values built in code
    const auto n = v.get<std::int64_t>();
    // The sign is tested before the cast: -1 cast to uint64_t becomes the largest value and would
    // pass the u64 limit.
    if (n >= 0 && static_cast<std::uint64_t>(n) <= max) return static_cast<std::uint64_t>(n);
    return fail("invalid value: integer `" + std::to_string(n) + "`, expected " + std::string(name));
  }
  // Floats end here even when whole, so 1.0 is a type error and is not rounded or converted.
  return fail(type_error(v, name));
}

// An optional whole number of the width max allows.
template <typename T>
Result<void> read_optional_number(const ArgReader& reader, const nlohmann::json* v, std::string_view key,
                                  std::uint64_t max, std::string_view name, std::optional<T>& out) {
  // Absent and null both succeed and leave out untouched, so it is empty only if the caller passed
  // it empty, as read_args does with a fresh record.
  if (!v || v->is_null()) return {};
  auto n = unsigned_value(*v, max, name);
  if (!n) return reader.invalid(key, n.error().text);
  // The cast loses nothing as long as max is the largest value of T; callers must keep the two in
  // step.
  out = static_cast<T>(*n);
  return {};
}

}  // namespace

// A null here is present but not a string, so it gives a type error and not the missing-key
// reason.
Result<void> ArgReader::read(std::string_view key, std::string& out) const {
  const auto* v = member(key);
  if (!v) return missing(key);
  if (!v->is_string()) return invalid(key, type_error(*v, "a string"));
  out = v->get<std::string>();
  return {};
}

Result<void> ArgReader::read(std::string_view key, std::optional<std::string>& out) const {
  const auto* v = member(key);
  if (!v || v->is_null()) return {};
  if (!v->is_string()) return invalid(key, type_error(*v, "a string"));
  out = v->get<std::string>();
  return {};
}

// Accepts binary or an array of integers; a text is refused. In [1, 300] the second element fails
// with "invalid value: integer `300`, expected u8", which does not give its position, and out is
// left holding the 1. read_args drops the record on failure, so the partial list goes no further.
Result<void> ArgReader::read(std::string_view key, std::vector<std::uint8_t>& out) const {
  const auto* v = member(key);
  if (!v) return missing(key);
  if (v->is_binary()) {  // a plain list of bytes, as the message reader reads one (message_json.hpp)
    const auto& bytes = v->get_binary();
    out.assign(bytes.begin(), bytes.end());
    return {};
  }
  if (!v->is_array()) return invalid(key, type_error(*v, "a sequence"));
  out.clear();
  out.reserve(v->size());
  for (const auto& e : *v) {
    auto n = unsigned_value(e, 255, "u8");
    if (!n) return invalid(key, n.error().text);
    out.push_back(static_cast<std::uint8_t>(*n));
  }
  return {};
}

// With the full 64-bit range allowed, only negative numbers and values that are not integers can
// fail.
Result<void> ArgReader::read(std::string_view key, std::uint64_t& whole_seconds) const {
  const auto* v = member(key);
  if (!v) return missing(key);
  auto n = unsigned_value(*v, std::numeric_limits<std::uint64_t>::max(), "u64");
  if (!n) return invalid(key, n.error().text);
  whole_seconds = *n;
  return {};
}

// Numbers are not taken as booleans: 1 gives a type error.
Result<void> ArgReader::read(std::string_view key, std::optional<bool>& out) const {
  const auto* v = member(key);
  if (!v || v->is_null()) return {};
  if (!v->is_boolean()) return invalid(key, type_error(*v, "a boolean"));
  out = v->get<bool>();
  return {};
}

Result<void> ArgReader::read(std::string_view key, std::optional<std::uint32_t>& out) const {
  return read_optional_number(*this, member(key), key, std::numeric_limits<std::uint32_t>::max(), "u32", out);
}

Result<void> ArgReader::read(std::string_view key, std::optional<std::uint64_t>& out) const {
  return read_optional_number(*this, member(key), key, std::numeric_limits<std::uint64_t>::max(), "u64", out);
}

// The list is built aside and moved at the end, so a bad element leaves out as it was. An empty
// array yields a present but empty list, which differs from no list at all.
Result<void> ArgReader::read(std::string_view key, std::optional<std::vector<std::string>>& out) const {
  const auto* v = member(key);
  if (!v || v->is_null()) return {};
  if (!v->is_array()) return invalid(key, type_error(*v, "a sequence"));
  std::vector<std::string> texts;
  for (const auto& e : *v) {
    if (!e.is_string()) return invalid(key, type_error(e, "a string"));
    texts.push_back(e.get<std::string>());
  }
  out = std::move(texts);
  return {};
}

// Null is handed to parse_api_request like any other value. Its reason is reported under the outer
// key of the request.
Result<void> ArgReader::read(std::string_view key, ApiRequest& out) const {
  const auto* v = member(key);
  if (!v) return missing(key);
  auto req = parse_api_request(*v);
  if (!req) return invalid(key, req.error().text);
  out = std::move(*req);
  return {};
}

}  // namespace ovd
