// Reading a command's arguments from the call's JSON object into its
// argument record.
//
// Every command has one record (XxxArgs) whose fields() lists its keys in
// the order of the command table; read_args reads them one after the other
// and stops at the first that cannot be read. Required values that are
// absent fail with the missing-key reason; null or another JSON type fails
// with a type error; optional values that are absent or null stay empty
// (the command's default). Numbers must be non-negative integers that fit
// their width. A byte list is a list of integers 0 to 255, or the binary
// value that the message reader makes of a plain one (message_json.hpp).
// Members nobody reads are ignored. The error is arg_error's text: it names
// the key, the command and the reason. Pure; any thread.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/result.hpp"
#include "lib/records.hpp"

namespace ovd {

// The JSON reader's description of a value's kind, e.g. "string \"x\"",
// "integer `42`", "null", "map".
std::string describe_json(const nlohmann::json& value);
// "invalid type: <describe_json(value)>, expected <expected>"
std::string type_error(const nlohmann::json& value, std::string_view expected);

class ArgReader {
 public:
  ArgReader(std::string_view command, const nlohmann::json& args) : command_(command), args_(args) {}

  std::string_view command() const { return command_; }

  // One reader per field type: what the command table calls text, optional
  // text, byte list, whole seconds, optional boolean, optional whole number
  // (32 and 64 bits), optional list of texts, and the ApiRequest record.
  Result<void> read(std::string_view key, std::string& out) const;
  Result<void> read(std::string_view key, std::optional<std::string>& out) const;
  Result<void> read(std::string_view key, std::vector<std::uint8_t>& out) const;
  Result<void> read(std::string_view key, std::uint64_t& whole_seconds) const;
  Result<void> read(std::string_view key, std::optional<bool>& out) const;
  Result<void> read(std::string_view key, std::optional<std::uint32_t>& out) const;
  Result<void> read(std::string_view key, std::optional<std::uint64_t>& out) const;
  Result<void> read(std::string_view key, std::optional<std::vector<std::string>>& out) const;
  Result<void> read(std::string_view key, ApiRequest& out) const;

  // The argument error for key: "command <cmd> missing required key <key>".
  Error missing(std::string_view key) const;
  // The argument error for key with the given reason.
  Error invalid(std::string_view key, std::string_view reason) const;

 private:
  // The member, or nullptr when absent.
  const nlohmann::json* member(std::string_view key) const;

  std::string_view command_;
  const nlohmann::json& args_;
};

// One field of an argument record: its key and where it goes.
template <typename Record, typename T>
struct Field {
  std::string_view key;
  T Record::*member;
};
template <typename Record, typename T>
constexpr Field<Record, T> field(std::string_view key, T Record::*member) {
  return {key, member};
}

// The record of a command without arguments.
struct NoArgs {
  static constexpr auto fields() { return std::tuple<>{}; }
};

// The record of the commands that take one address.
struct UrlArgs {
  std::string url;
  static constexpr auto fields() { return std::tuple{field("url", &UrlArgs::url)}; }
};

namespace detail {

// Reads one field into record; false, with error set, when it cannot be read.
template <typename Record, typename T>
bool read_field(const ArgReader& reader, const Field<Record, T>& f, Record& record, std::optional<Error>& error) {
  auto r = reader.read(f.key, record.*(f.member));
  if (r) return true;
  error = std::move(r).take_error();
  return false;
}

}  // namespace detail

// Reads Record's fields in order; the first failure is the call's error.
template <typename Record>
Result<Record> read_args(const ArgReader& reader) {
  Record record;
  std::optional<Error> error;
  std::apply([&](const auto&... f) { (void)(detail::read_field(reader, f, record, error) && ...); }, Record::fields());
  if (error) return std::move(*error);
  return record;
}

}  // namespace ovd
