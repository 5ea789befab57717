#include "lib/args.hpp"

#include <limits>

namespace ovd {

std::string describe_json(const nlohmann::json& value) {
  using T = nlohmann::json::value_t;
  switch (value.type()) {
    case T::null: return "null";
    case T::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case T::number_integer: return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case T::number_unsigned: return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case T::number_float: return "floating point `" + value.dump() + "`";
    case T::string: return "string " + value.dump();
    case T::array: return "sequence";
    case T::object: return "map";
    default: return "value";
  }
}

std::string type_error(const nlohmann::json& value, std::string_view expected) {
  return "invalid type: " + describe_json(value) + ", expected " + std::string(expected);
}

const nlohmann::json* ArgReader::member(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

Error ArgReader::invalid(std::string_view key, std::string_view reason) const {
  return fail("invalid args `" + std::string(key) + "` for command `" + std::string(command_) +
              "`: " + std::string(reason));
}

Error ArgReader::missing(std::string_view key) const {
  return invalid(key, "command " + std::string(command_) + " missing required key " + std::string(key));
}

namespace {

// A non-negative integer that fits max, or the reader's reason.
Result<std::uint64_t> unsigned_value(const nlohmann::json& v, std::uint64_t max, std::string_view name) {
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > max) return fail("invalid value: integer `" + std::to_string(n) + "`, expected " + std::string(name));
    return n;
  }
  if (v.is_number_integer()) {  // signed storage: parsed negatives, or values built in code
    const auto n = v.get<std::int64_t>();
    if (n >= 0 && static_cast<std::uint64_t>(n) <= max) return static_cast<std::uint64_t>(n);
    return fail("invalid value: integer `" + std::to_string(n) + "`, expected " + std::string(name));
  }
  return fail(type_error(v, name));
}

}  // namespace

Result<std::string> ArgReader::text(std::string_view key) const {
  const auto* v = member(key);
  if (!v) return missing(key);
  if (!v->is_string()) return invalid(key, type_error(*v, "a string"));
  return v->get<std::string>();
}

Result<std::vector<std::uint8_t>> ArgReader::bytes(std::string_view key) const {
  const auto* v = member(key);
  if (!v) return missing(key);
  if (!v->is_array()) return invalid(key, type_error(*v, "a sequence"));
  std::vector<std::uint8_t> out;
  out.reserve(v->size());
  for (const auto& e : *v) {
    auto n = unsigned_value(e, 255, "u8");
    if (!n) return invalid(key, n.error().text);
    out.push_back(static_cast<std::uint8_t>(*n));
  }
  return out;
}

Result<std::uint64_t> ArgReader::whole_seconds(std::string_view key) const {
  const auto* v = member(key);
  if (!v) return missing(key);
  auto n = unsigned_value(*v, std::numeric_limits<std::uint64_t>::max(), "u64");
  if (!n) return invalid(key, n.error().text);
  return *n;
}

Result<std::optional<bool>> ArgReader::opt_bool(std::string_view key) const {
  const auto* v = member(key);
  if (!v || v->is_null()) return std::optional<bool>{};
  if (!v->is_boolean()) return invalid(key, type_error(*v, "a boolean"));
  return std::optional<bool>{v->get<bool>()};
}

Result<std::optional<std::uint32_t>> ArgReader::opt_u32(std::string_view key) const {
  const auto* v = member(key);
  if (!v || v->is_null()) return std::optional<std::uint32_t>{};
  auto n = unsigned_value(*v, std::numeric_limits<std::uint32_t>::max(), "u32");
  if (!n) return invalid(key, n.error().text);
  return std::optional<std::uint32_t>{static_cast<std::uint32_t>(*n)};
}

Result<std::optional<std::uint64_t>> ArgReader::opt_u64(std::string_view key) const {
  const auto* v = member(key);
  if (!v || v->is_null()) return std::optional<std::uint64_t>{};
  auto n = unsigned_value(*v, std::numeric_limits<std::uint64_t>::max(), "u64");
  if (!n) return invalid(key, n.error().text);
  return std::optional<std::uint64_t>{*n};
}

Result<std::optional<std::vector<std::string>>> ArgReader::opt_texts(std::string_view key) const {
  const auto* v = member(key);
  if (!v || v->is_null()) return std::optional<std::vector<std::string>>{};
  if (!v->is_array()) return invalid(key, type_error(*v, "a sequence"));
  std::vector<std::string> out;
  for (const auto& e : *v) {
    if (!e.is_string()) return invalid(key, type_error(e, "a string"));
    out.push_back(e.get<std::string>());
  }
  return std::optional<std::vector<std::string>>{std::move(out)};
}

}  // namespace ovd
