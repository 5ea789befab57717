// Reading a command's arguments from the call's JSON object.
//
// Each reader takes one key. Required values that are absent fail with the
// missing-key reason; null or another JSON type fails with a type error;
// optional values that are absent or null take the caller's default. Numbers
// must be non-negative integers that fit their width. Members nobody reads
// are ignored. The error text names the key, the command and the reason.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace ovd {

// The JSON reader's description of a value's kind, e.g. "string \"x\"",
// "integer `42`", "null", "map".
std::string describe_json(const nlohmann::json& value);
// "invalid type: <describe_json(value)>, expected <expected>"
std::string type_error(const nlohmann::json& value, std::string_view expected);

class ArgReader {
 public:
  ArgReader(std::string_view command, const nlohmann::json& args) : command_(command), args_(args) {}

  Result<std::string> text(std::string_view key) const;
  Result<std::vector<std::uint8_t>> bytes(std::string_view key) const;
  Result<std::uint64_t> whole_seconds(std::string_view key) const;
  Result<std::optional<bool>> opt_bool(std::string_view key) const;
  Result<std::optional<std::uint32_t>> opt_u32(std::string_view key) const;
  Result<std::optional<std::uint64_t>> opt_u64(std::string_view key) const;
  Result<std::optional<std::vector<std::string>>> opt_texts(std::string_view key) const;

  // The member, or nullptr when absent. For readers of records (ApiRequest).
  const nlohmann::json* member(std::string_view key) const;
  // "command <cmd> missing required key <key>" wrapped as the argument error.
  Error missing(std::string_view key) const;
  // The argument error for key with the given reason.
  Error invalid(std::string_view key, std::string_view reason) const;

 private:
  std::string_view command_;
  const nlohmann::json& args_;
};

}  // namespace ovd
