// The command table, argument reading and the command records.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <set>

#include "command_answer.hpp"
#include "lib/dispatch.hpp"
#include "lib/records.hpp"
#include "temp_dir.hpp"

namespace ovd {
namespace {

using nlohmann::json;

class NullApp : public AppHandle {
 public:
  Result<void> set_tray_tooltip(const std::string& text) override {
    tooltip = text;
    return {};
  }
  std::string tooltip;
};

struct Answer {
  // Set only when the responder is called, which tells a call with no answer yet from one that
  // failed.
  bool done = false;
  bool ok = false;
  std::string text;
};

// The responder keeps a reference to answer, so answer must live until the call has been answered
// or dropped.
webhost::Call make_call(std::string cmd, json args, Answer& answer) {
  webhost::Call call;
  call.cmd = std::move(cmd);
  call.args = std::move(args);
  call.caller = {1, "main", "ovd://localhost/"};
  // On success text is the result as JSON, "null" for a command without one; on failure it is the
  // plain error message.
  call.responder = webhost::Responder([&answer](bool ok, std::string text) { answer = {true, ok, std::move(text)}; });
  return call;
}

TEST(CommandTable, has_32_unique_names_and_four_async_commands) {
  std::set<std::string_view> names;
  std::set<std::string_view> async;
  for (const auto& c : command_table()) {
    // The set drops repeats, so the size checked below is a count of distinct names.
    names.insert(c.name);
    if (c.runs == Runs::kAsync) async.insert(c.name);
  }
  EXPECT_EQ(names.size(), 32u);
  EXPECT_EQ(async, (std::set<std::string_view>{"oidc_await_callback", "http_request", "stream_chat_request",
                                               "fetch_public_url"}));
  // The first and last names pin the two ends of the table's order, which the sets above do not
  // see.
  EXPECT_EQ(command_table().front().name, "read_file_content");
  EXPECT_EQ(command_table().back().name, "read_browser_bookmarks");
}

TEST(CommandTable, only_the_flags_and_the_tooltip_run_on_the_main_thread) {
  std::set<std::string_view> main_thread;
  for (const auto& c : command_table()) {
    // The two columns must agree: an async command is marked for the worker, and a command of
    // another kind never is.
    if (c.runs == Runs::kAsync) EXPECT_EQ(c.runs_on, RunsOn::kWorker) << c.name;
    else EXPECT_NE(c.runs_on, RunsOn::kWorker) << c.name;
    if (c.runs_on == RunsOn::kMainThread) main_thread.insert(c.name);
  }
  // Everything else touches the file system, the keyring or a child process.
  EXPECT_EQ(main_thread,
            (std::set<std::string_view>{"update_tray_tooltip", "oidc_cancel_callback", "abort_chat_stream"}));
}

TEST(Dispatch, a_queued_command_reads_its_arguments_as_the_call_arrives) {
  NullApp app;
  Answer a;
  auto call = make_call("fs_move", {{"src", "a"}}, a);
  // True means that the name was known and the call taken, not that the command succeeded.
  EXPECT_TRUE(dispatch_command(call, app));
  EXPECT_TRUE(a.done) << "the argument error of a sync command is answered before dispatch returns";
  EXPECT_EQ(a.text, "invalid args `dst` for command `fs_move`: command fs_move missing required key dst");
}

TEST(Dispatch, one_windows_file_commands_run_in_the_order_they_arrived) {
  NullApp app;
  testing::TempDir dir("/tmp/ovd-dispatch-order-");
  const std::string file = (dir.path() / "log.txt").string();
  std::vector<std::shared_ptr<std::promise<bool>>> done;
  std::string expected;
  for (int i = 0; i < 60; ++i) {
    // Shared between this list and the responder, so the promise lives until both are done with
    // it, whichever thread answers.
    auto p = std::make_shared<std::promise<bool>>();
    done.push_back(p);
    webhost::Call call{"fs_append_file",
                       {{"path", file}, {"contents", std::to_string(i) + ","}},
                       {1, "main", ""},
                       webhost::Responder([p](bool ok, std::string) { p->set_value(ok); })};
    ASSERT_TRUE(dispatch_command(call, app));
    // Grows to "0,1,2," and so on up to "59,", so two appends that change places, or one that is
    // lost, alter the text.
    expected += std::to_string(i) + ",";
  }
  // Blocks until each append has answered. This also keeps app and the folder alive while queued
  // commands may still use them.
  for (auto& p : done) EXPECT_TRUE(p->get_future().get());
  auto answer = testing::dispatch_and_wait("fs_read_file", {{"path", file}}, app);
  // A command's text result arrives as a JSON string, quotes and escapes included, so the expected
  // text is encoded the same way.
  EXPECT_EQ(answer.text, json(expected).dump());
}

TEST(Dispatch, names_are_matched_exactly) {
  NullApp app;
  for (const char* name : {"FS_READ_FILE", "fs_read_file ", " fs_read_file", "fs_read", ""}) {
    // Declared before the call, so it is destroyed after the responder that refers to it.
    Answer a;
    auto call = make_call(name, json::object(), a);
    // A false return leaves the call with its owner, unanswered, so that something else can still
    // answer it. Different case, a space at either end, a mere prefix and the empty name all count
    // as unknown.
    EXPECT_FALSE(dispatch_command(call, app)) << name;
    EXPECT_FALSE(a.done);
    EXPECT_FALSE(call.responder.answered()) << "an untaken call keeps its responder";
  }
}

TEST(Dispatch, sync_command_has_answered_before_dispatch_returns) {
  NullApp app;
  Answer a;
  auto call = make_call("update_tray_tooltip", {{"text", "Orva Vendrel\nSavings: $1.00"}}, a);
  EXPECT_TRUE(dispatch_command(call, app));
  EXPECT_TRUE(a.done);
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.text, "null");
  // The line break and the dollar sign come through unchanged.
  EXPECT_EQ(app.tooltip, "Orva Vendrel\nSavings: $1.00");
}

TEST(Dispatch, oidc_cancel_reads_no_arguments_and_raises_the_flag) {
  NullApp app;
  Answer a;
  // An array has no named keys, so a command that looked for an argument would fail on it; success
  // shows that the arguments are left alone.
  auto call = make_call("oidc_cancel_callback", json::array({1, 2}), a);
  EXPECT_TRUE(dispatch_command(call, app));
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.text, "null");
}

TEST(Dispatch, missing_argument_fails_before_the_body) {
  NullApp app;
  Answer a;
  auto call = make_call("update_tray_tooltip", json::object(), a);
  EXPECT_TRUE(dispatch_command(call, app));
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(
      a.text,
      "invalid args `text` for command `update_tray_tooltip`: command update_tray_tooltip missing required key text");
  // Still empty, so the body never ran, although dispatch_command returned true for the call.
  EXPECT_EQ(app.tooltip, "");
}

// One key "k" of command "cmd" read as T.
template <typename T>
Result<T> read_as(const json& args) {
  // An empty value for read to fill in place. For an optional type it is nullopt, and on failure
  // it is dropped and only the error is returned.
  T value{};
  if (auto r = ArgReader("cmd", args).read("k", value); !r) return std::move(r).take_error();
  return value;
}

TEST(ArgReader, reads_by_the_contract) {
  struct Case {
    const char* name;
    json args;
    bool ok;
    const char* reason;  // the text after "…: " when it fails
  };
  // Each reader is run on key "k" of command "cmd".
  auto text = [](const json& a) { return read_as<std::string>(a); };
  // A required string: a missing key and a null are both errors, each with its own reason, and a
  // number is not turned into text. Keys that were not asked for are ignored.
  const Case text_cases[] = {
      {"present", {{"k", "v"}, {"extra", 1}}, true, ""},
      {"missing", json::object(), false, "command cmd missing required key k"},
      {"null", {{"k", nullptr}}, false, "invalid type: null, expected a string"},
      {"number", {{"k", 42}}, false, "invalid type: integer `42`, expected a string"},
  };
  for (const auto& c : text_cases) {
    auto r = text(c.args);
    EXPECT_EQ(r.ok(), c.ok) << c.name;
    if (!r.ok()) {
      EXPECT_EQ(r.error().text, std::string("invalid args `k` for command `cmd`: ") + c.reason) << c.name;
    }
  }

  auto u32 = [](const json& a) { return read_as<std::optional<std::uint32_t>>(a); };
  // For an optional argument a missing key and a null mean the same. The star opens the Result;
  // what it gives is still an optional.
  EXPECT_EQ(*u32(json::object()), std::nullopt);
  EXPECT_EQ(*u32({{"k", nullptr}}), std::nullopt);
  EXPECT_EQ(*u32({{"k", 7}}), 7u);
  EXPECT_EQ(*u32({{"k", 4294967295u}}), 4294967295u);
  // 4294967296 is one above the largest 32-bit value. The fraction, the text "3" and true are
  // refused, not converted.
  for (const json& bad : {json(-1), json(1.5), json(4294967296ull), json("3"), json(true)})
    EXPECT_FALSE(u32({{"k", bad}}).ok()) << bad.dump();
  // A whole number out of range is an "invalid value", while the wrong kind of JSON is an "invalid
  // type".
  EXPECT_EQ(u32({{"k", -1}}).error().text,
            "invalid args `k` for command `cmd`: invalid value: integer `-1`, expected u32");

  auto u64 = [](const json& a) { return read_as<std::optional<std::uint64_t>>(a); };
  // The largest 64-bit value, which a signed integer or a double could not hold exactly.
  EXPECT_EQ(*u64({{"k", 18446744073709551615ull}}), 18446744073709551615ull);
  EXPECT_FALSE(u64({{"k", -3}}).ok());

  auto flag = [](const json& a) { return read_as<std::optional<bool>>(a); };
  EXPECT_EQ(*flag({{"k", nullptr}}), std::nullopt);
  EXPECT_EQ(*flag({{"k", false}}), false);
  // Zero does not stand for false.
  EXPECT_FALSE(flag({{"k", 0}}).ok());

  auto bytes = [](const json& a) { return read_as<std::vector<std::uint8_t>>(a); };
  EXPECT_EQ(*bytes({{"k", {0, 255, 7}}}), (std::vector<std::uint8_t>{0, 255, 7}));
  // One element outside 0 to 255 fails the whole list; nothing is cut down to a byte.
  EXPECT_FALSE(bytes({{"k", {256}}}).ok());
  EXPECT_FALSE(bytes({{"k", {-1}}}).ok());
  EXPECT_FALSE(bytes({{"k", nullptr}}).ok());
  EXPECT_FALSE(bytes(json::object()).ok());

  auto secs = [](const json& a) { return read_as<std::uint64_t>(a); };
  EXPECT_EQ(*secs({{"k", 0}}), 0u);
  EXPECT_FALSE(secs({{"k", nullptr}}).ok());
  EXPECT_FALSE(secs({{"k", 2.5}}).ok());

  auto texts = [](const json& a) { return read_as<std::optional<std::vector<std::string>>>(a); };
  // The library makes an object from braces only when every element is itself a pair that starts
  // with a string. The inner braces hold plain strings and so become an array, while the outer
  // ones become the object with key "k".
  EXPECT_EQ(*texts({{"k", {"a", "b"}}}), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(*texts({{"k", nullptr}}), std::nullopt);
  EXPECT_FALSE(texts({{"k", {"a", 1}}}).ok());
  EXPECT_FALSE(texts({{"k", "a"}}).ok());
}

TEST(ApiRequest, reads_objects_and_four_element_arrays) {
  const json headers = {{"a", "1"}};
  auto ok = [](const json& v) {
    auto r = parse_api_request(v);
    EXPECT_TRUE(r.ok()) << v.dump() << " " << (r.ok() ? "" : r.error().text);
    // A failed parse is reported and an empty request returned, so the checks after it still run.
    return r.ok() ? *r : ApiRequest{};
  };
  auto req = ok({{"url", "https://x"}, {"method", "GET"}, {"headers", json::object()}});
  EXPECT_EQ(req.body, std::nullopt);
  req = ok({{"url", "https://x"}, {"method", "GET"}, {"headers", json::object()}, {"body", nullptr}});
  EXPECT_EQ(req.body, std::nullopt);
  req = ok({{"url", "https://x"}, {"method", "POST"}, {"headers", headers}, {"body", ""}, {"extra", {1, 2}}});
  // An empty body stays an empty text; only a missing or null body becomes nullopt.
  EXPECT_EQ(req.body, std::optional<std::string>(""));
  EXPECT_EQ(req.headers.at("a"), "1");
  // The array form goes by position: url, method, headers, body. The body's place must be filled,
  // if only with null: three elements are refused below, though an object may leave the body out.
  req = ok(json::array({"https://x", "GET", headers, nullptr}));
  EXPECT_EQ(req.url, "https://x");

  struct Bad {
    json value;
    const char* error;
  };
  const Bad bad[] = {
      {{{"url", "u"}, {"method", "GET"}}, "missing field `headers`"},
      {{{"method", "GET"}, {"headers", json::object()}}, "missing field `url`"},
      {{{"url", "u"}, {"method", "GET"}, {"headers", {{"a", 1}}}}, "invalid type: integer `1`, expected a string"},
      {{{"url", 5}, {"method", "GET"}, {"headers", json::object()}}, "invalid type: integer `5`, expected a string"},
      {{{"url", "u"}, {"method", "GET"}, {"headers", json::object()}, {"body", 3}},
       "invalid type: integer `3`, expected a string"},
      {json::array({"u", "GET", headers}), "invalid length 3, expected struct ApiRequest with 4 elements"},
      {json::array({"u", "GET", headers, nullptr, 1}), "invalid length 5, expected 4 elements in sequence"},
      {json("text"), "invalid type: string \"text\", expected struct ApiRequest"},
  };
  for (const auto& b : bad) {
    auto r = parse_api_request(b.value);
    // The error is read only once the parse is known to have failed.
    ASSERT_FALSE(r.ok()) << b.value.dump();
    EXPECT_EQ(r.error().text, b.error) << b.value.dump();
  }
}

// Compared as text because the order of the keys matters: "path" before "exists" is not
// alphabetical, and parsing both sides first would hide a change of order.
TEST(Records, write_compact_objects_in_fixed_order) {
  EXPECT_EQ(
      serialize_file_info(FileInfo{"/nope", false, false, false, 0, std::nullopt, false}),
      R"({"path":"/nope","exists":false,"is_dir":false,"is_file":false,"size":0,"modified":null,"readonly":false})");
  EXPECT_EQ(format_file_time(3600), std::optional<std::string>("@3600"));
  // A time before zero has no text, and a record without a time writes null.
  EXPECT_EQ(format_file_time(-1), std::nullopt);
  EXPECT_EQ(serialize_dir_entries({{"a", "/d/a", true, 0, "@1"}, {"b", "/d/b", false, 5, std::nullopt}}),
            R"([{"name":"a","path":"/d/a","is_dir":true,"size":0,"modified":"@1"},)"
            R"({"name":"b","path":"/d/b","is_dir":false,"size":5,"modified":null}])");
  EXPECT_EQ(serialize_dir_entries({}), "[]");
  // The quote inside the content must come out escaped, or the JSON would end there.
  EXPECT_EQ(serialize_search_matches({{"/f", 3, "x\"y"}}), R"([{"path":"/f","line":3,"content":"x\"y"}])");
  EXPECT_EQ(serialize_bookmarks({{"t", "https://u", "Bar/Sub", "Chrome"}}),
            R"([{"title":"t","url":"https://u","folder":"Bar/Sub","browser":"Chrome"}])");
  EXPECT_EQ(serialize_oidc_callback_result({"http://127.0.0.1:19847/callback?code=1"}),
            R"({"url":"http://127.0.0.1:19847/callback?code=1"})");
  HttpResult r{200, "ok", {{"content-type", "text/plain"}}};
  EXPECT_EQ(serialize_http_result(r), R"({"status":200,"body":"ok","headers":{"content-type":"text/plain"}})");
}

}  // namespace
}  // namespace ovd
