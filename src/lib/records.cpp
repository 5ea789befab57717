/*
 * Converts between JSON and the records: one path checks a JSON value and builds an ApiRequest
 * from it, the others turn records, lists and plain values into JSON text. Parsing goes through
 * small readers that each check one value's type, and the first error ends the parse and is handed
 * to the caller. Writers fill an ordered object member by member, and the list writers pass a
 * per-element function to one shared array writer. No state is kept between calls.
 */
#include "lib/records.hpp"

#include "lib/args.hpp"
#include "webhost/core/json_text.hpp"

namespace ovd {
namespace {

using Json = nlohmann::json;
using Ordered = nlohmann::ordered_json;

constexpr std::string_view kApiRequestType = "struct ApiRequest";

Result<std::string> read_string(const Json& v) {
  if (!v.is_string()) return fail(type_error(v, "a string"));
  return v.get<std::string>();
}

// All or nothing: one value that is not a string fails the whole map, so {"a":"1","b":2} gives an
// error and no headers.
Result<std::map<std::string, std::string>> read_headers(const Json& v) {
  if (!v.is_object()) return fail(type_error(v, "a map"));
  std::map<std::string, std::string> out;
  for (const auto& [name, value] : v.items()) {
    if (!value.is_string()) return fail(type_error(value, "a string"));
    out[name] = value.get<std::string>();
  }
  return out;
}

// Null is a success that holds an empty optional, while "" is a body that is present but empty.
Result<std::optional<std::string>> read_body(const Json& v) {
  if (v.is_null()) return std::optional<std::string>{};
  if (!v.is_string()) return fail(type_error(v, "a string"));
  return std::optional<std::string>{v.get<std::string>()};
}

Json modified_json(const std::optional<std::string>& m) { return m ? Json(*m) : Json(nullptr); }

// The function one must return finished JSON text, because its result is inserted without quoting
// or escaping. An empty list gives "[]".
template <typename T, typename F>
std::string serialize_list(const std::vector<T>& list, F one) {
  std::string out = "[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ',';
    out += one(list[i]);
  }
  out += ']';
  return out;
}

}  // namespace

Result<ApiRequest> parse_api_request(const Json& value) {
  ApiRequest req;
  if (value.is_object()) {
    // Presence is tracked apart from the values, so an empty url still counts as given. Json keeps
    // its members sorted by name, so when both body and url have the wrong type, the error for
    // body is returned.
    bool has_url = false, has_method = false, has_headers = false, has_body = false;
    // The object's members in their order; only the four names are read.
    for (const auto& [name, v] : value.items()) {
      bool* seen = name == "url"       ? &has_url
                   : name == "method"  ? &has_method
                   : name == "headers" ? &has_headers
                   : name == "body"    ? &has_body
                                       : nullptr;
      // Members with other names are skipped whatever their type.
      if (!seen) continue;
      if (*seen) return fail("duplicate field `" + name + "`");
      *seen = true;
      if (name == "url" || name == "method") {
        auto s = read_string(v);
        if (!s) return std::move(s).take_error();
        (name == "url" ? req.url : req.method) = std::move(*s);
      } else if (name == "headers") {
        auto h = read_headers(v);
        if (!h) return std::move(h).take_error();
        req.headers = std::move(*h);
      } else {
        auto b = read_body(v);
        if (!b) return std::move(b).take_error();
        req.body = std::move(*b);
      }
    }
    // has_body is not checked here: without that member req.body stays empty, just as for null. An
    // empty object reports `url`, the first check.
    if (!has_url) return fail("missing field `url`");
    if (!has_method) return fail("missing field `method`");
    if (!has_headers) return fail("missing field `headers`");
    return req;
  }
  if (value.is_array()) {
    const auto n = value.size();
    auto length_error = [&] {
      return fail("invalid length " + std::to_string(n) + ", expected " + std::string(kApiRequestType) +
                  " with 4 elements");
    };
    // Length checks alternate with the reads, so a bad early element is reported before a short
    // array: [1] gives the type error, ["u"] gives invalid length 1. Unlike the object form, the
    // body may not be left out here; null must stand in its place.
    if (n < 1) return length_error();
    auto url = read_string(value[0]);
    if (!url) return std::move(url).take_error();
    if (n < 2) return length_error();
    auto method = read_string(value[1]);
    if (!method) return std::move(method).take_error();
    if (n < 3) return length_error();
    auto headers = read_headers(value[2]);
    if (!headers) return std::move(headers).take_error();
    if (n < 4) return length_error();
    auto body = read_body(value[3]);
    if (!body) return std::move(body).take_error();
    // Reached only after the first four elements were read without error, so their type errors
    // come before this one.
    if (n > 4) return fail("invalid length " + std::to_string(n) + ", expected 4 elements in sequence");
    return ApiRequest{std::move(*url), std::move(*method), std::move(*headers), std::move(*body)};
  }
  return fail(type_error(value, kApiRequestType));
}

std::optional<std::string> format_file_time(std::int64_t seconds_since_epoch) {
  // Zero is a valid time and gives "@0"; -1 gives nullopt.
  if (seconds_since_epoch < 0) return std::nullopt;
  // Appended rather than "@" + to_string(...): GCC 12 at -O3 reports a false
  // -Wrestrict overlap in the operator+ form.
  std::string text = "@";
  text += std::to_string(seconds_since_epoch);
  return text;
}

std::string serialize_http_result(const HttpResult& r) {
  // Ordered keeps insertion order, so the order of these assignments is the order of the output.
  Ordered o;
  o["status"] = r.status;
  o["body"] = r.body;
  // Made an object explicitly: a default value is null, so a result without headers would
  // otherwise be written with null instead of {}.
  Ordered headers = Ordered::object();
  for (const auto& [k, v] : r.headers) headers[k] = v;
  o["headers"] = std::move(headers);
  return webhost::dump_json(o);
}

std::string serialize_file_info(const FileInfo& r) {
  Ordered o;
  o["path"] = r.path;
  o["exists"] = r.exists;
  o["is_dir"] = r.is_dir;
  o["is_file"] = r.is_file;
  o["size"] = r.size;
  o["modified"] = modified_json(r.modified);
  o["readonly"] = r.readonly;
  return webhost::dump_json(o);
}

std::string serialize_dir_entries(const std::vector<DirEntry>& list) {
  return serialize_list(list, [](const DirEntry& e) {
    Ordered o;
    o["name"] = e.name;
    o["path"] = e.path;
    o["is_dir"] = e.is_dir;
    o["size"] = e.size;
    o["modified"] = modified_json(e.modified);
    return webhost::dump_json(o);
  });
}

std::string serialize_search_matches(const std::vector<SearchMatch>& list) {
  return serialize_list(list, [](const SearchMatch& m) {
    Ordered o;
    o["path"] = m.path;
    o["line"] = m.line;
    o["content"] = m.content;
    return webhost::dump_json(o);
  });
}

std::string serialize_bookmarks(const std::vector<Bookmark>& list) {
  return serialize_list(list, [](const Bookmark& b) {
    Ordered o;
    o["title"] = b.title;
    o["url"] = b.url;
    o["folder"] = b.folder;
    o["browser"] = b.browser;
    return webhost::dump_json(o);
  });
}

std::string serialize_texts(const std::vector<std::string>& list) {
  return serialize_list(list, [](const std::string& t) { return webhost::dump_json(Json(t)); });
}

std::string write_answer(const std::string& text) { return webhost::dump_json(Json(text)); }

// An absent text becomes the bare word null, which stays distinct from the quoted empty string.
std::string write_answer(const std::optional<std::string>& text) { return text ? write_answer(*text) : "null"; }

std::string write_answer(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  // Upper bound: a byte takes at most three digits and a comma, plus the two brackets. For the
  // bytes 7 and 255 it reserves 10, and "[7,255]" uses 7.
  out.reserve(bytes.size() * 4 + 2);
  out += '[';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ',';
    // The byte is promoted to int, so it is written as a decimal number and not as a character.
    out += std::to_string(bytes[i]);
  }
  out += ']';
  return out;
}

std::string write_answer(std::uint64_t number) { return std::to_string(number); }

std::string serialize_oidc_callback_result(const OidcCallbackResult& r) {
  Ordered o;
  o["url"] = r.url;
  return webhost::dump_json(o);
}

}  // namespace ovd
