// The shell plug-in's open command without a desktop: the scope refusals and
// the hand-off to the launcher program.
#include "webhost/core/shell_open.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace ovd::webhost {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A refused target or a bad argument never starts the launcher: this one
// would fail with "Failed to launch" if it did.
constexpr const char* kNeverStarted = "/nonexistent/ovd-never-started";

TEST(ShellOpen, targets_outside_the_scope_are_refused_with_the_target_named) {
  const char* kRefused[] = {
      "file:///etc/passwd",
      "javascript:alert(1)",
      "https://",
      "http://",
      "https://x",
      "mailto:",
      "tel:",
      "tel:+4712345678",
      "ftp://example.com",
      "HTTPS://example.com",
      "",
      "/usr/bin/xterm",
      "--help",
      "https://example.com/\nx",
  };
  for (const char* target : kRefused) {
    auto refusal = shell_open_refusal(target);
    ASSERT_TRUE(refusal.has_value()) << target;
    // dump() quotes and escapes the target, so the one with a line feed shows it as \n and the
    // message stays on one line.
    EXPECT_EQ(*refusal, "refused to open " + json(target).dump() +
                            ": only mailto:, tel:, http:// and https:// addresses are opened");
    auto r = shell_open(json{{"path", target}}, kNeverStarted);
    ASSERT_FALSE(r.ok()) << target;
    EXPECT_EQ(r.error().text, *refusal);
  }
  // Spelled out in full once, so the quoting is also checked against plain text and not only
  // against another dump().
  EXPECT_EQ(*shell_open_refusal("file:///etc/passwd"),
            "refused to open \"file:///etc/passwd\": only mailto:, tel:, http:// and https:// addresses are opened");
}

TEST(ShellOpen, addresses_inside_the_scope_pass) {
  for (const char* target : {"https://example.com", "http://a.b", "mailto:support@example.com", "tel:004712345678",
                             "https://example.com/a?b=c&d=e#f"})
    EXPECT_FALSE(shell_open_refusal(target).has_value()) << target;
}

// Some mail programs attach the file an "attach" parameter names: a link
// must not be able to send the user's files.
TEST(ShellOpen, mailto_addresses_carry_only_subject_body_cc_and_bcc) {
  // Names are compared after percent-decoding, so "%61ttach" is read as "attach". They must match
  // whole, which rules out "attachment", and a "#" does not end the check: what follows it is
  // still examined.
  const char* kRefused[] = {
      "mailto:someone@example.com?attach=/etc/passwd",
      "mailto:someone@example.com?subject=Hi&attach=%2Fhome%2Fu%2F.ssh%2Fid_rsa",
      "mailto:someone@example.com?ATTACH=x",
      "mailto:someone@example.com?%61ttach=x",
      "mailto:someone@example.com?attachment=x",
      "mailto:someone@example.com?subject=Hi#&attach=x",
      "mailto:someone@example.com?to=other@example.com",
  };
  for (const char* target : kRefused) {
    auto refusal = shell_open_refusal(target);
    ASSERT_TRUE(refusal.has_value()) << target;
    EXPECT_EQ(*refusal, "refused to open " + json(target).dump() +
                            ": a mailto: address may carry only subject, body, cc and bcc");
    EXPECT_EQ(shell_open(json{{"path", target}}, kNeverStarted).error().text, *refusal);
  }
  // The other side of the rule: an encoded %26 or %3D stays inside its value, names match in
  // either case, empty parameters are skipped, and a second "=" belongs to the value. Other
  // schemes may carry an attach parameter.
  for (const char* target : {"mailto:someone@example.com?subject=Hi%20there&body=a%26b%3Dc&cc=x@example.com&BCC=y@e.f",
                             "mailto:someone@example.com?", "mailto:someone@example.com?&subject=x&",
                             "mailto:someone@example.com?body=attach=x", "https://example.com/?attach=x"})
    EXPECT_FALSE(shell_open_refusal(target).has_value()) << target;
}

TEST(ShellOpen, path_must_be_a_string) {
  struct Case {
    json args;
    std::string text;
  } cases[] = {
      {json::object(), "invalid args `path` for command `plugin:shell|open`: missing required key path"},
      {json{{"target", "https://example.com"}},
       "invalid args `path` for command `plugin:shell|open`: missing required key path"},
      {json{{"path", nullptr}}, "invalid args `path` for command `plugin:shell|open`: expected a string"},
      {json{{"path", 42}}, "invalid args `path` for command `plugin:shell|open`: expected a string"},
  };
  for (const auto& c : cases) {
    auto r = shell_open(c.args, kNeverStarted);
    ASSERT_FALSE(r.ok()) << c.args.dump();
    EXPECT_EQ(r.error().text, c.text);
  }
}

class RecordingLauncher : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs apart. Tests within one process share the path, so
    // TearDown must remove the folder or a later test would find an old record.
    dir_ = fs::temp_directory_path() / ("ovd-shell-open-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    record_ = dir_ / "launched";
    const auto script = dir_ / "record-launch";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" << record_.string() << "'\n";
    fs::permissions(script, fs::perms::owner_all);
    launcher_ = script.string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The launcher runs detached; wait (bounded, against a hang) for its line.
  std::string wait_for_record() const {
    // Waits ten seconds at most. If the file never appears, the text comes back empty and the
    // caller's comparison fails.
    for (int i = 0; i < 1000 && !fs::exists(record_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The shell creates the file before printf writes to it, so its existence alone does not mean
    // the line is there.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::stringstream text;
    text << std::ifstream(record_).rdbuf();
    return text.str();
  }
  fs::path dir_;
  fs::path record_;
  std::string launcher_;
};

TEST_F(RecordingLauncher, allowed_target_is_the_launchers_one_argument_and_refused_one_never_starts_it) {
  // The refused targets go first, using the recording launcher: had either started it, the record
  // would normally hold an extra line when it is compared below.
  ASSERT_FALSE(shell_open(json{{"path", "file:///etc/passwd"}}, launcher_).ok());
  ASSERT_FALSE(shell_open(json{{"path", "javascript:alert(1)"}}, launcher_).ok());
  // The space, $(id), ampersand and quotes would be split or expanded if a shell read the target.
  // Arriving unchanged as one argument shows that it is passed on directly.
  const std::string target = "https://example.com/a b?x=$(id)&y='z'";
  ASSERT_TRUE(shell_open(json{{"path", target}}, launcher_).ok());
  EXPECT_EQ(wait_for_record(), "1|" + target + "\n");
}

TEST_F(RecordingLauncher, launcher_that_cannot_start_fails_with_its_name) {
  // The target is within the scope, so the error can only come from starting the program, and it
  // must reach the caller although the launcher runs detached. Only the prefix is compared,
  // leaving the cause after it open.
  auto r = shell_open(json{{"path", "https://example.com"}}, "/nonexistent/launcher");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text.rfind("Failed to launch /nonexistent/launcher: ", 0), 0u) << r.error().text;
}

}  // namespace
}  // namespace ovd::webhost
