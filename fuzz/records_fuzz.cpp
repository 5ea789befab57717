// The records' JSON writers on texts of any bytes (paths from the disk may
// not be UTF-8) and any numbers: every answer is valid JSON in valid UTF-8,
// members in their fixed order, and a text that was valid UTF-8 comes back
// unchanged. The piecewise writers of the SQL plug-in's rows give the very
// text of the library's writer.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_input.hpp"
#include "lib/records.hpp"
#include "lib/text.hpp"
#include "webhost/core/json_text.hpp"

namespace {

using Json = nlohmann::json;

Json parsed(const std::string& answer) {
  if (!ovd::text::is_valid_utf8(answer)) ovd::fuzz::broken("answers are UTF-8");
  auto value = Json::parse(answer, nullptr, false);
  if (value.is_discarded()) ovd::fuzz::broken("every answer is JSON");
  return value;
}

// What a written text must read back as: itself when valid UTF-8; else only
// that it is a string (the writer put U+FFFD in place of the bad bytes).
void same_text(const Json& value, const std::string& text) {
  if (!value.is_string()) ovd::fuzz::broken("a text is written as a JSON string");
  if (ovd::text::is_valid_utf8(text) && value.get<std::string>() != text) ovd::fuzz::broken("UTF-8 text survives");
}

void member_order(const std::string& answer, std::initializer_list<const char*> names) {
  std::size_t at = 0;
  for (const char* name : names) {
    const auto next = answer.find(std::string("\"") + name + "\":", at);
    if (next == std::string::npos) ovd::fuzz::broken("every member is present, in order");
    at = next;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ovd::fuzz::Input in(data, size);
  const std::string a(in.text()), b(in.text()), c(in.text()), d(in.text());
  const std::uint8_t flags = in.byte();
  const std::uint64_t number = (std::uint64_t{in.byte()} << 56) | (std::uint64_t{in.byte()} << 8) | in.byte();
  const std::string tail(in.rest());

  {
    ovd::FileInfo info{a,
                       (flags & 1) != 0,
                       (flags & 2) != 0,
                       (flags & 4) != 0,
                       number,
                       ovd::format_file_time(flags & 8 ? -1 - static_cast<std::int64_t>(number >> 1)
                                                       : static_cast<std::int64_t>(number >> 1)),
                       (flags & 16) != 0};
    const auto answer = ovd::serialize_file_info(info);
    const auto v = parsed(answer);
    same_text(v["path"], a);
    if (v["size"].get<std::uint64_t>() != number) ovd::fuzz::broken("sizes are exact");
    if (!v["modified"].is_null() && !v["modified"].is_string()) ovd::fuzz::broken("modified is a text or null");
    member_order(answer, {"path", "exists", "is_dir", "is_file", "size", "modified", "readonly"});
  }
  {
    const std::vector<ovd::DirEntry> entries{{a, b, (flags & 1) != 0, number, std::nullopt}, {c, d, false, 0, "@0"}};
    const auto v = parsed(ovd::serialize_dir_entries(entries));
    if (!v.is_array() || v.size() != 2) ovd::fuzz::broken("one element per entry");
    same_text(v[0]["name"], a);
    same_text(v[1]["path"], d);
  }
  {
    const std::vector<ovd::SearchMatch> matches{{a, static_cast<std::uint32_t>(number), tail}};
    const auto v = parsed(ovd::serialize_search_matches(matches));
    same_text(v[0]["content"], tail);
  }
  {
    const std::vector<ovd::Bookmark> marks{{a, b, c, d}};
    const auto answer = ovd::serialize_bookmarks(marks);
    const auto v = parsed(answer);
    same_text(v[0]["browser"], d);
    member_order(answer, {"title", "url", "folder", "browser"});
  }
  {
    ovd::HttpResult r{static_cast<std::uint16_t>(number), tail, {{a, b}, {c, d}}};
    const auto v = parsed(ovd::serialize_http_result(r));
    same_text(v["body"], tail);
    if (!v["headers"].is_object()) ovd::fuzz::broken("headers are an object");
  }
  {
    const auto v = parsed(ovd::serialize_texts({a, b, c, d, tail}));
    if (!v.is_array() || v.size() != 5) ovd::fuzz::broken("one element per text");
    same_text(v[4], tail);
  }
  same_text(parsed(ovd::serialize_oidc_callback_result({a}))["url"], a);
  same_text(parsed(ovd::write_answer(tail)), tail);
  const std::vector<std::uint8_t> bytes(tail.begin(), tail.end());
  const auto v = parsed(ovd::write_answer(bytes));
  if (v.size() != bytes.size() || (!bytes.empty() && v.back().get<int>() != bytes.back()))
    ovd::fuzz::broken("bytes are written one number each");
  if (parsed(ovd::write_answer(number)).get<std::uint64_t>() != number) ovd::fuzz::broken("numbers are exact");

  for (const std::string* text : {&a, &tail}) {
    std::string piecewise;
    ovd::webhost::append_json_string(piecewise, *text);
    if (piecewise != ovd::webhost::dump_json(Json(*text)))
      ovd::fuzz::broken("a row's text is written as dump_json writes it");
  }
  double real = 0;  // any bit pattern: the tail's first bytes
  std::memcpy(&real, tail.data(), std::min(sizeof real, tail.size()));
  for (const double value : {real, static_cast<double>(number), -static_cast<double>(number >> 3)}) {
    std::string piecewise;
    ovd::webhost::append_json_number(piecewise, value);
    if (piecewise != Json(value).dump()) ovd::fuzz::broken("a row's number is written as dump_json writes it");
  }
  return 0;
}
