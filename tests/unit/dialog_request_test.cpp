// The dialog plug-in's argument reading, answer shapes and (test build) preset
// answers, without a toolkit.
#include "webhost/core/dialog_request.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "webhost/core/dialog_presets.hpp"

namespace ovd::webhost {
namespace {

using nlohmann::json;

// Feeds plain JSON and path strings to the argument readers, the answer builders and the preset
// queues. The readers give a request struct or an error text; the builders turn the chosen paths
// into the JSON text the page receives. The preset tests are compiled only with OVD_TEST_HOOKS and
// share one JSON file, which an environment variable names. Taking an answer removes it from the
// front of its queue in that file and records the call there, so the order of the take calls
// decides what each one returns.
TEST(DialogRequest, file_options_are_read_with_defaults) {
  auto none = read_file_dialog_request("plugin:dialog|open", json::object());
  // ASSERT rather than EXPECT, because the lines below reach into the request, which exists only
  // when reading succeeded.
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->title.empty());
  EXPECT_FALSE(none->multiple);
  EXPECT_FALSE(none->directory);

  // A null directory reads like an absent one, the unknown key beside options is ignored, and a
  // filter may lack a name.
  auto full = read_file_dialog_request(
      "plugin:dialog|open",
      json::parse(R"({"options": {"title": "Pick", "defaultPath": "/tmp/a.pdf", "multiple": true, "directory": null,
                     "filters": [{"name": "PDF", "extensions": ["pdf", ".PDF", ""]}, {"extensions": ["*"]}]},
                     "extra": 1})"));
  ASSERT_TRUE(full.ok()) << full.error().text;
  EXPECT_EQ(full->title, "Pick");
  EXPECT_EQ(full->default_path, "/tmp/a.pdf");
  EXPECT_TRUE(full->multiple);
  EXPECT_FALSE(full->directory);
  ASSERT_EQ(full->filters.size(), 2u);
  EXPECT_EQ(full->filters[0].name, "PDF");
  // Three extensions go in and two come out: ".PDF" loses its dot but keeps its case, and the
  // empty one is dropped. The two spellings are not merged as duplicates.
  EXPECT_EQ(full->filters[0].extensions, (std::vector<std::string>{"pdf", "PDF"}));
  EXPECT_EQ(full->filters[1].extensions, (std::vector<std::string>{"*"}));
}

// The texts are compared whole. A fault inside options is reported with the dotted key, such as
// `options.title`, but a fault inside a filter names only `options.filters`.
TEST(DialogRequest, bad_arguments_name_the_key_and_command) {
  struct Case {
    const char* cmd;
    const char* args;
    const char* text;
  } cases[] = {
      {"plugin:dialog|save", R"({"options": "x"})",
       "invalid args `options` for command `plugin:dialog|save`: expected an object"},
      {"plugin:dialog|open", R"({"options": {"title": 1}})",
       "invalid args `options.title` for command `plugin:dialog|open`: expected a string"},
      {"plugin:dialog|open", R"({"options": {"multiple": "yes"}})",
       "invalid args `options.multiple` for command `plugin:dialog|open`: expected a boolean"},
      {"plugin:dialog|open", R"({"options": {"filters": {}}})",
       "invalid args `options.filters` for command `plugin:dialog|open`: expected an array of {name, extensions}"},
      {"plugin:dialog|open", R"({"options": {"filters": [{"name": "x"}]}})",
       "invalid args `options.filters` for command `plugin:dialog|open`: every filter needs an array of extensions"},
      {"plugin:dialog|open", R"({"options": {"filters": [{"extensions": [1]}]}})",
       "invalid args `options.filters` for command `plugin:dialog|open`: extensions must be strings"},
      {"plugin:dialog|message", R"({})",
       "invalid args `message` for command `plugin:dialog|message`: command plugin:dialog|message missing required "
       "key message"},
      {"plugin:dialog|ask", R"({"message": null})",
       "invalid args `message` for command `plugin:dialog|ask`: expected a string"},
      {"plugin:dialog|confirm", R"({"message": "m", "kind": "fatal"})",
       "invalid args `kind` for command `plugin:dialog|confirm`: expected \"info\", \"warning\" or \"error\""},
      {"plugin:dialog|confirm", R"({"message": "m", "okLabel": false})",
       "invalid args `okLabel` for command `plugin:dialog|confirm`: expected a string"},
  };
  for (const auto& c : cases) {
    const auto args = json::parse(c.args);
    // The command name picks the reader: open and save take file arguments, the other rows take
    // message arguments.
    const bool file =
        std::string(c.cmd).find("open") != std::string::npos || std::string(c.cmd).find("save") != std::string::npos;
    // The two readers return different request types, so each branch reduces its result to the
    // error text to give the conditional one type.
    const auto error =
        file ? read_file_dialog_request(c.cmd, args).error().text : read_message_request(c.cmd, args).error().text;
    EXPECT_EQ(error, c.text) << c.args;
  }
}

TEST(DialogRequest, message_kind_and_labels) {
  auto r = read_message_request("plugin:dialog|ask",
                                json{{"message", "Delete?"}, {"kind", "warning"}, {"okLabel", "Delete"}});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->message, "Delete?");
  EXPECT_EQ(r->kind, MessageKind::kWarning);
  EXPECT_EQ(r->ok_label, "Delete");
  EXPECT_TRUE(r->cancel_label.empty());
  // An empty message is accepted, while a missing or null one is refused above. Without a kind the
  // request falls back to kInfo.
  EXPECT_EQ(read_message_request("plugin:dialog|ask", json{{"message", ""}})->kind, MessageKind::kInfo);
}

// The shape follows the request's flag, not the number of paths: one path from a multiple request
// is still an array, so the page need not test for both. No path at all gives null in either mode.
TEST(DialogAnswer, open_answers_null_one_path_or_all_paths) {
  FileDialogRequest single;
  FileDialogRequest multiple;
  multiple.multiple = true;
  EXPECT_EQ(*open_answer(single, {}), "null");
  EXPECT_EQ(*open_answer(multiple, {}), "null");
  EXPECT_EQ(*open_answer(single, {"/tmp/a b.txt"}), R"("/tmp/a b.txt")");
  EXPECT_EQ(*open_answer(multiple, {"/tmp/a"}), R"(["/tmp/a"])");
  EXPECT_EQ(*open_answer(multiple, {"/tmp/a", "/tmp/\"b\""}), R"(["/tmp/a","/tmp/\"b\""])");
  EXPECT_EQ(*save_answer(""), "null");
  EXPECT_EQ(*save_answer("/tmp/r.pdf"), R"("/tmp/r.pdf")");
}

TEST(DialogAnswer, path_that_is_not_utf8_fails_instead_of_changing) {
  FileDialogRequest single;
  // The byte E9 opens a three-byte sequence in UTF-8, but here "s" and "." follow where
  // continuation bytes must stand. Replacing the bad bytes would yield a path that names another
  // file.
  const std::string latin1 = "/tmp/r\xe9sum\xe9.txt";
  EXPECT_EQ(open_answer(single, {latin1}).error().text, "the chosen path is not valid UTF-8");
  EXPECT_EQ(save_answer(latin1).error().text, "the chosen path is not valid UTF-8");
}

#ifdef OVD_TEST_HOOKS
// Points the variable at a file that does not exist until a test calls write.
class PresetAnswers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time from sharing one file.
    file_ = std::filesystem::temp_directory_path() / ("ovd-dialog-presets-" + std::to_string(::getpid()) + ".json");
    setenv(kDialogAnswersEnv, file_.c_str(), 1);
  }
  // Clears the variable so that later tests in this process see no presets. Removing a file that
  // is already gone is no error, which the first and last tests rely on.
  void TearDown() override {
    unsetenv(kDialogAnswersEnv);
    std::filesystem::remove(file_);
  }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next take reads it.
  void write(const json& presets) const { std::ofstream(file_) << presets.dump(); }
  json read() const {
    std::stringstream text;
    text << std::ifstream(file_).rdbuf();
    return json::parse(text.str());
  }
  // Folds three outcomes into one string for comparing: no preset in force, an answer, or an error
  // marked by its prefix.
  std::string take(const char* kind, const json& args = json::object()) const {
    auto r = take_preset_dialog_answer(kind, std::string("plugin:dialog|") + kind, args);
    if (!r) return "<no preset>";
    return r->ok() ? r->value() : "error: " + r->error().text;
  }
  std::filesystem::path file_;
};

TEST_F(PresetAnswers, unset_variable_means_a_real_dialog) {
  unsetenv(kDialogAnswersEnv);
  EXPECT_EQ(take("confirm"), "<no preset>");
  setenv(kDialogAnswersEnv, "", 1);
  EXPECT_EQ(take("confirm"), "<no preset>");
}

// The open queue holds each form an answer can have: one path, a list of paths, and null. A queued
// null is an answer like the others and differs from an exhausted queue, which is an error.
TEST_F(PresetAnswers, queues_are_consumed_in_order_and_calls_recorded) {
  write(json::parse(R"({"open": ["/tmp/a", ["/tmp/a", "/tmp/b"], null], "save": ["/tmp/r.pdf"],
                        "ask": [true], "confirm": [false, true]})"));
  EXPECT_EQ(take("open"), R"("/tmp/a")");
  EXPECT_EQ(take("open"), R"(["/tmp/a","/tmp/b"])");
  EXPECT_EQ(take("open"), "null");
  EXPECT_EQ(take("save", json{{"options", {{"defaultPath", "report-2026-12-16.pdf"}}}}), R"("/tmp/r.pdf")");
  EXPECT_EQ(take("ask"), "true");
  EXPECT_EQ(take("confirm"), "false");
  EXPECT_EQ(take("message", json{{"message", "hi"}}), "null");  // no message queue needed
  EXPECT_EQ(take("confirm"), "true");

  // Used-up queues stay in the file as empty arrays, and the message call adds no queue of its
  // own.
  const auto left = read();
  EXPECT_EQ(left["open"], json::array());
  EXPECT_EQ(left["confirm"], json::array());
  EXPECT_FALSE(left.contains("message"));
  // Eight take calls were made above. Index 3 is the fourth, save, with its arguments kept as
  // given; index 6 is the seventh, message.
  ASSERT_EQ(left["calls"].size(), 8u);
  EXPECT_EQ(left["calls"][3], json::parse(R"({"cmd": "plugin:dialog|save",
                                              "args": {"options": {"defaultPath": "report-2026-12-16.pdf"}}})"));
  EXPECT_EQ(left["calls"][6]["cmd"], "plugin:dialog|message");
}

TEST_F(PresetAnswers, empty_queue_wrong_type_and_bad_file_fail_clearly) {
  write(json::parse(R"({"ask": [], "confirm": ["yes"], "save": [42]})"));
  EXPECT_EQ(take("ask"), "error: preset dialog answers: no ask answer left in " + file_.string());
  // This file has no open key at all, and that reads the same as an empty queue.
  EXPECT_EQ(take("open"), "error: preset dialog answers: no open answer left in " + file_.string());
  EXPECT_EQ(take("confirm"), "error: preset dialog answers: the next confirm answer must be true or false");
  EXPECT_EQ(take("save"), "error: preset dialog answers: the next save answer must be a path or null");
  EXPECT_EQ(read()["confirm"], json::array({"yes"}));  // a refused element stays queued

  std::ofstream(file_) << "not json";
  EXPECT_EQ(take("ask"), "error: preset dialog answers: " + file_.string() + " is not a JSON object");
  // With the variable still set, a missing file is an error and does not fall back to a real
  // dialog.
  std::filesystem::remove(file_);
  EXPECT_EQ(take("ask"), "error: preset dialog answers: cannot read " + file_.string());
}
#endif

}  // namespace
}  // namespace ovd::webhost
