// The structured records that commands exchange with the page.
//
// Result records are written as compact JSON objects, members in the fixed
// order below, every member present (an empty value is null). Paths and names
// are valid UTF-8 by the time they reach a record (the commands replace what
// is not with U+FFFD).
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/result.hpp"

namespace ovd {

struct ApiRequest {
  std::string url;
  std::string method;
  std::map<std::string, std::string> headers;
  std::optional<std::string> body;  // absent or null: no body
};

struct HttpResult {
  std::uint16_t status = 0;
  std::string body;
  std::unordered_map<std::string, std::string> headers;  // lower-case names; order not defined
};

struct FileInfo {
  std::string path;
  bool exists = false;
  bool is_dir = false;
  bool is_file = false;
  std::uint64_t size = 0;
  std::optional<std::string> modified;  // "@" + whole seconds since 1970, or null
  bool readonly = false;
};

struct DirEntry {
  std::string name;
  std::string path;
  bool is_dir = false;
  std::uint64_t size = 0;
  std::optional<std::string> modified;
};

struct SearchMatch {
  std::string path;
  std::uint32_t line = 0;
  std::string content;
};

struct Bookmark {
  std::string title;
  std::string url;
  std::string folder;
  std::string browser;
};

struct OidcCallbackResult {
  std::string url;
};

// Reads the `req` argument from its JSON value (an object or a four-element
// array). The error is the JSON reader's message ("missing field `headers`",
// "duplicate field `url`", an invalid type or length); the caller wraps it
// into the argument error for `req`.
Result<ApiRequest> parse_api_request(const nlohmann::json& value);

// "@" + whole seconds since 1970-01-01 00:00:00 UTC (fractions dropped), or
// nullopt for an instant before that.
std::optional<std::string> format_file_time(std::int64_t seconds_since_epoch);

std::string serialize_http_result(const HttpResult& r);
std::string serialize_file_info(const FileInfo& r);
std::string serialize_dir_entries(const std::vector<DirEntry>& list);
std::string serialize_search_matches(const std::vector<SearchMatch>& list);
std::string serialize_bookmarks(const std::vector<Bookmark>& list);
// A JSON array of texts (paths, names).
std::string serialize_texts(const std::vector<std::string>& list);
std::string serialize_oidc_callback_result(const OidcCallbackResult& r);

// The answer of a command body, by the type of its value: the record
// writers above, and the plain values of the command table (a text as a
// JSON string, a text or null, a byte list as an array of numbers, a
// number of bytes).
inline std::string write_answer(const HttpResult& r) { return serialize_http_result(r); }
inline std::string write_answer(const FileInfo& r) { return serialize_file_info(r); }
inline std::string write_answer(const std::vector<DirEntry>& list) { return serialize_dir_entries(list); }
inline std::string write_answer(const std::vector<SearchMatch>& list) { return serialize_search_matches(list); }
inline std::string write_answer(const std::vector<Bookmark>& list) { return serialize_bookmarks(list); }
inline std::string write_answer(const std::vector<std::string>& list) { return serialize_texts(list); }
inline std::string write_answer(const OidcCallbackResult& r) { return serialize_oidc_callback_result(r); }
std::string write_answer(const std::string& text);
std::string write_answer(const std::optional<std::string>& text);
std::string write_answer(const std::vector<std::uint8_t>& bytes);
std::string write_answer(std::uint64_t number);

}  // namespace ovd
