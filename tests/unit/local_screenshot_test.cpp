/*
 * Checks how the screenshot command runs its helper program and turns the exit status, output and
 * errors into an answer. Small shell scripts act as the helper, each written to a temporary folder
 * just before use, to produce results, failures, hangs and floods on demand. The last test runs
 * the real helper without a display, so it needs that program built beside the test binary.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "command_answer.hpp"
#include "lib/commands/screenshot.hpp"
#include "no_app.hpp"
#include "temp_dir.hpp"

namespace ovd::commands {
namespace {

namespace fs = std::filesystem;

class LocalScreenshot : public ::testing::Test {
 protected:
  // A stand-in helper: a shell script with the given body.
  std::string helper(const std::string& body) {
    // One fixed name, so a second call in the same test replaces the first script; use the
    // returned path before calling again.
    const std::string path = (dir_ / "helper").string();
    // The temporary stream closes here, before the script is run. Linux refuses to execute a file
    // that is still open for writing.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
  }

  testing::TempDir tmp_{"/tmp/ovd-shot-"};
  const fs::path& dir_ = tmp_.path();
};

TEST_F(LocalScreenshot, exit_codes_map_to_answer_or_error) {
  struct Case {
    const char* name;
    std::string body;
    bool ok;
    std::string text;  // the JSON answer, or the error text
  };
  // Exit code 0 answers stdout with the white space trimmed at both ends; other endings fail with
  // stderr untrimmed and stdout dropped. In both, the byte 0xFF (octal 377) becomes U+FFFD. The
  // expected literal is split before b because b is a hex digit and would be read as part of \xBD.
  const Case cases[] = {
      {"trimmed stdout", R"(printf ' \tiVBOR=\r\n\n')", true, R"("iVBOR=")"},
      {"empty stdout", "true", true, R"("")"},
      {"not base64 still answered", "echo 'hello world'", true, R"("hello world")"},
      {"stdout with invalid UTF-8", R"(printf 'a\377b\n')", true,
       "\"a\xEF\xBF\xBD"
       "b\""},
      {"stderr unchanged on failure", R"(printf 'no display\377\n' >&2; printf 'ignored'; exit 3)", false,
       "no display\xEF\xBF\xBD\n"},
      {"empty stderr on failure", "exit 1", false, ""},
      {"killed by a signal", "kill -9 $$", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // json_of gives a success as JSON, hence the quotes in the expected answers, while error texts
    // stay plain.
    auto r = testing::json_of(take_screenshot_with(helper(c.body), platform::ChildLimits{}));
    ASSERT_EQ(r.ok(), c.ok) << (r ? *r : r.error().text);
    EXPECT_EQ(r ? *r : r.error().text, c.text);
  }
}

TEST_F(LocalScreenshot, helper_that_cannot_start_fails_with_prefix) {
  auto missing = take_screenshot_with((dir_ / "absent").string(), platform::ChildLimits{});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text, "Screenshot failed: No such file or directory");
  const std::string path = (dir_ / "not-executable").string();
  // Written without chmod, so no execute bit is set and starting it is denied.
  std::ofstream(path) << "#!/bin/sh\n";
  auto denied = take_screenshot_with(path, platform::ChildLimits{});
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error().text, "Screenshot failed: Permission denied");
}

TEST_F(LocalScreenshot, bounds_kill_the_helper) {
  platform::ChildLimits quick;
  quick.timeout = std::chrono::milliseconds(300);
  // exec turns the shell into sleep itself, so killing the helper leaves no child behind.
  auto hung = take_screenshot_with(helper("exec sleep 30"), quick);
  ASSERT_FALSE(hung);
  EXPECT_EQ(hung.error().text, "Screenshot failed: the helper did not finish within 300 ms");
  // Streams closed early but the process lingers: still bounded.
  auto lingering = take_screenshot_with(helper("exec >/dev/null 2>&1; sleep 30"), quick);
  ASSERT_FALSE(lingering);
  EXPECT_EQ(lingering.error().text, "Screenshot failed: the helper did not finish within 300 ms");

  // The timeout keeps its default here. yes does not stop by itself, so the size limit has to end
  // it.
  platform::ChildLimits small;
  small.max_stdout = 1000;
  auto flood = take_screenshot_with(helper("yes"), small);
  ASSERT_FALSE(flood);
  EXPECT_EQ(flood.error().text, "Screenshot failed: the helper's output exceeded 1000 bytes");
}

TEST(LocalScreenshotCommand, runs_the_helper_next_to_the_program) {
  // The real helper is built next to this test binary; without a display it
  // answers its failure text, which proves it was found and run.
  const char* old = std::getenv("DISPLAY");
  // Copied before unsetenv, which may invalidate the pointer; after that, old serves only to tell
  // whether the variable was set.
  const std::string saved = old ? old : "";
  ::unsetenv("DISPLAY");
  auto r = take_screenshot({});
  // Restored before the assertions, since a failed ASSERT returns at once and would leave DISPLAY
  // unset for later tests.
  if (old) ::setenv("DISPLAY", saved.c_str(), 1);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "Cannot open the X11 display to capture the screen\n");
}

}  // namespace
}  // namespace ovd::commands
