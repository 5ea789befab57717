// The headless harness as the page's tests drive it: one JSON line per call
// on stdin, one answer line per call on stdout. Test build only.
#include <gtest/gtest.h>

#ifdef OVD_TEST_HOOKS

#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "temp_dir.hpp"

namespace ovd {
namespace {

using nlohmann::json;

// Drives the harness as a separate process: a test puts its requests into a file, the shell runs
// the harness with stdin and stdout redirected, and the answer lines are read back into a map by
// id. Each run starts a new process and waits for its end, so answers are complete when run
// returns. Runs of one test share the config folder below dir_ and overwrite each other's input
// and output files.
class HarnessProcess : public ::testing::Test {
 protected:
  // Runs the harness over the requests with the extra environment; the
  // answers by id.
  std::map<int, json> run(const std::vector<json>& requests, const std::map<std::string, std::string>& env = {}) {
    std::string input;
    // dump() without an indent writes one line and escapes line feeds inside strings, so a request
    // cannot break into two.
    for (const auto& r : requests) input += r.dump() + '\n';
    return run_input(input, env);
  }

  // The same with the input's bytes as given.
  std::map<int, json> run_input(const std::string& input, const std::map<std::string, std::string>& env = {}) {
    const auto in = dir_.path() / "in.jsonl";
    const auto out = dir_.path() / "out.jsonl";
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the shell opens it.
    std::ofstream(in, std::ios::binary) << input;
    std::string command = "env XDG_CONFIG_HOME='" + (dir_.path() / "config").string() + "' OVD_TEST_CREDENTIALS=memory";
    // The single quotes keep spaces and shell characters in a value intact; a value must not hold
    // a single quote itself.
    for (const auto& [k, v] : env) command += " " + k + "='" + v + "'";
    command += " '" + std::string(OVD_HARNESS_PATH) + "' < '" + in.string() + "' > '" + out.string() + "'";
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::map<int, json> answers;
    std::ifstream f(out);
    for (std::string line; std::getline(f, line);) {
      auto msg = json::parse(line);
      // Lines without an id answer no request and are left out. Ids have to be numbers here, and a
      // second answer to the same id would replace the first.
      if (msg.contains("id")) answers[msg["id"].get<int>()] = msg;
    }
    return answers;
  }

  std::string read(const std::string& name) const {
    // A file that does not exist yet gives an empty string, which the launcher test relies on
    // while it waits.
    std::stringstream text;
    text << std::ifstream(dir_.path() / name).rdbuf();
    return text.str();
  }

  testing::TempDir dir_{"/tmp/ovd-harness-test-"};
};

TEST_F(HarnessProcess, every_line_is_one_request_whatever_its_length) {
  const std::string long_text(300'000, 'x');  // longer than one read of the input
  const json select = {{"id", 1},
                       {"cmd", "plugin:sql|select"},
                       {"args", {{"db", "sqlite:ovd.db"}, {"query", "SELECT $1 AS t"}, {"values", {long_text}}}}};
  // A blank line is skipped; the last line needs no line feed.
  auto answers = run_input(select.dump() + "\n\n" + R"({"id":2,"cmd":"plugin:app|name"})");
  // Exactly two: the blank line must not produce an answer, not even an error.
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1]["value"], json::parse(R"([{"t":")" + long_text + R"("}])"));
  EXPECT_TRUE(answers[2]["ok"].get<bool>()) << answers[2];
}

TEST_F(HarnessProcess, shell_open_starts_the_test_launcher_as_the_program_does) {
  const auto launcher = dir_.path() / "record-launch";
  // The script adds its first argument as one line to the file "launched", so the test can see
  // both what was opened and how often.
  std::ofstream(launcher) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (dir_.path() / "launched").string() << "'\n";
  // A new file is not executable; without this the harness could not start the script.
  std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
  auto answers = run({{{"id", 1}, {"cmd", "plugin:shell|open"}, {"args", {{"path", "https://example.com/a"}}}},
                      {{"id", 2}, {"cmd", "plugin:shell|open"}, {"args", {{"path", "file:///etc/passwd"}}}}},
                     {{"OVD_TEST_BROWSER_LAUNCHER", launcher.string()}});
  EXPECT_EQ(answers[1], json::parse(R"({"id":1,"ok":true,"value":null})"));
  EXPECT_EQ(answers[2]["error"],
            "refused to open \"file:///etc/passwd\": only mailto:, tel:, http:// and https:// addresses are opened");
  // The launcher runs detached; the harness has ended, the launcher has too by now or soon.
  for (int i = 0; i < 200 && read("launched").empty(); ++i) ::usleep(10'000);
  // The wait above ends after at most 200 times 10 ms, two seconds. The single line is the address
  // of the first request; the refused one must not show up here.
  EXPECT_EQ(read("launched"), "https://example.com/a\n");
}

TEST_F(HarnessProcess, dialogs_answer_from_the_preset_file_after_their_arguments_are_read) {
  const auto presets = dir_.path() / "dialogs.json";
  std::ofstream(presets) << R"({"save": ["/tmp/report.pdf"], "confirm": [false]})";
  // Requests 1 and 2 each find a preset answer. Request 3 lacks its message and fails on that,
  // although no answer for "ask" is preset either, so the arguments are read first. Request 4 is
  // well formed and finds no answer for "open".
  auto answers =
      run({{{"id", 1}, {"cmd", "plugin:dialog|save"}, {"args", {{"options", {{"defaultPath", "report.pdf"}}}}}},
           {{"id", 2}, {"cmd", "plugin:dialog|confirm"}, {"args", {{"message", "Delete?"}}}},
           {{"id", 3}, {"cmd", "plugin:dialog|ask"}, {"args", json::object()}},
           {{"id", 4}, {"cmd", "plugin:dialog|open"}, {"args", json::object()}}},
          {{"OVD_TEST_DIALOG_ANSWERS", presets.string()}});
  EXPECT_EQ(answers[1]["value"], "/tmp/report.pdf");
  EXPECT_EQ(answers[2]["value"], false);
  EXPECT_EQ(
      answers[3]["error"],
      "invalid args `message` for command `plugin:dialog|ask`: command plugin:dialog|ask missing required key message");
  // Only the start is compared, as the text goes on with the name of the preset file.
  EXPECT_EQ(answers[4]["error"].get<std::string>().rfind("preset dialog answers: no open answer left in ", 0), 0u);
  // The harness writes to the preset file as well: it holds a list of the calls with their
  // arguments, so a test can check what a dialog was asked to show.
  const auto left = json::parse(read("dialogs.json"));
  EXPECT_EQ(left["calls"][0]["args"]["options"]["defaultPath"], "report.pdf");

  // The same harness without the variable: it must say so instead of waiting for a dialog.
  answers = run({{{"id", 1}, {"cmd", "plugin:dialog|message"}, {"args", {{"message", "Saved"}}}}});
  EXPECT_EQ(answers[1]["error"],
            "preset dialog answers: OVD_TEST_DIALOG_ANSWERS is not set, and this host shows no dialogs");
}

// Arguments nested 100,000 deep once crashed the harness in a copy, and the
// program's writer at about 65,000 levels: the channel refuses them first.
TEST_F(HarnessProcess, arguments_nested_deeper_than_256_are_refused_and_the_harness_goes_on) {
  // Written as text and not through run(), whose map takes only whole numbers as ids, while one
  // request here has an array for its id.
  const auto in = dir_.path() / "deep.jsonl";
  // nested(3) gives "[[[]]]".
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  {
    std::ofstream f(in);
    f << R"({"id":1,"cmd":"plugin:event|emit","args":{"event":"x","payload":)" << nested(100'000) << "}}\n";
    f << R"({"id":2,"cmd":"plugin:sql|select","args":{"db":"sqlite:ovd.db","query":"SELECT 1","values":)"
      << nested(90'000) << "}}\n";
    // The args object is a level too, so 255 arrays inside it make 256, the deepest that is still
    // accepted.
    f << R"({"id":3,"cmd":"plugin:event|emit","args":{"event":"x","payload":)" << nested(255) << "}}\n";
    // An id that cannot be given back: the answer carries null in its place, so it is found under
    // "null" below.
    f << R"({"id":[[[1]]],"cmd":"plugin:app|version"})"
      << "\n";
    f << R"({"id":5,"cmd":"plugin:app|version"})"
      << "\n";
  }
  const auto out = dir_.path() / "deep-out.jsonl";
  const std::string command = "env XDG_CONFIG_HOME='" + (dir_.path() / "config").string() + "' '" +
                              std::string(OVD_HARNESS_PATH) + "' < '" + in.string() + "' > '" + out.string() + "'";
  // An exit code of 0 shows that the harness read to the end of its input and did not crash on the
  // deep lines.
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::map<std::string, json> answers;
  std::ifstream f(out);
  for (std::string line; std::getline(f, line);) {
    auto msg = json::parse(line);
    // Keyed by the id's JSON text, so the number 1 becomes "1" and a null id "null".
    if (msg.contains("id")) answers[msg["id"].dump()] = msg;
  }
  EXPECT_EQ(answers["1"]["error"], "the arguments of plugin:event|emit are nested deeper than 256 levels");
  EXPECT_EQ(answers["2"]["error"], "the arguments of plugin:sql|select are nested deeper than 256 levels");
  EXPECT_EQ(answers["3"]["ok"], true);
  EXPECT_EQ(answers["null"]["error"], "request \"id\" must be a number or a string");
  // The last line is answered as usual after the refused ones. The expected text is the program's
  // version and has to change along with it.
  EXPECT_EQ(answers["5"]["value"], "1.53.109");
}

}  // namespace
}  // namespace ovd

#endif  // OVD_TEST_HOOKS
