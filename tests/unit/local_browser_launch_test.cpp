/*
 * Checks which addresses may be handed to the desktop's browser launcher and that they arrive
 * there untouched. A shell script takes the launcher's place through an environment variable and
 * records its arguments in a file, which the tests read back. The platform function is tested
 * first, then the two commands built on it, using tables of addresses with the expected error or
 * none. The variable is process-wide, so each test sets it before the call and clears it
 * afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lib/build_config.hpp"
#include "lib/commands/signin.hpp"
#include "lib/platform/browser_launcher.hpp"
#include "temp_dir.hpp"

namespace ovd {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Makes a recording launcher the browser launcher (the test build's
// OVD_TEST_BROWSER_LAUNCHER); it writes its argument count and arguments, one
// per line, to a file.
class RecordingLauncher {
 public:
  // The script writes to a .tmp file and renames it, so record() cannot find a half-written file.
  // "$@" in quotes keeps each argument whole, and the count on the first line reveals an address
  // that was split: "a b" passed as one argument records "1", then "a b".
  RecordingLauncher() {
    record_ = dir_ / "record";
    const fs::path script = dir_ / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '"
                          << record_.string() << ".tmp' && mv '" << record_.string() << ".tmp' '" << record_.string()
                          << "'\n";
    ::chmod(script.c_str(), 0755);
    ::setenv("OVD_TEST_BROWSER_LAUNCHER", script.c_str(), 1);
  }
  // Removes the variable rather than restoring an earlier value.
  ~RecordingLauncher() { ::unsetenv("OVD_TEST_BROWSER_LAUNCHER"); }
  // The launcher runs detached; wait (bounded) for its record.
  std::string record() const {
    // Waits up to 1000 times 10 ms, about ten seconds. If no record appears the stream does not
    // open and the result is an empty string, which fails the caller's comparison.
    for (int i = 0; i < 1000 && !fs::exists(record_); ++i) std::this_thread::sleep_for(10ms);
    std::ifstream in(record_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Looks once without waiting, unlike record().
  bool launched() const { return fs::exists(record_); }

 private:
  // Must stay ahead of dir_, which refers into it; the constructor body then uses dir_ for both
  // paths.
  testing::TempDir tmp_{"/tmp/ovd-launch-"};
  const fs::path& dir_ = tmp_.path();
  fs::path record_;
};

// An empty value counts as unset and falls back to the launcher chosen at build time.
TEST(BrowserLauncher, build_setting_unless_the_test_build_overrides_it) {
  unsetenv("OVD_TEST_BROWSER_LAUNCHER");
  EXPECT_EQ(platform::browser_launcher_program(), build::kBrowserLauncher);
  setenv("OVD_TEST_BROWSER_LAUNCHER", "", 1);
  EXPECT_EQ(platform::browser_launcher_program(), build::kBrowserLauncher);
  setenv("OVD_TEST_BROWSER_LAUNCHER", "/opt/record-launch", 1);
#ifdef OVD_TEST_HOOKS
  // The variable has an effect only in builds with OVD_TEST_HOOKS; other builds must ignore it, as
  // the other branch checks.
  EXPECT_EQ(platform::browser_launcher_program(), "/opt/record-launch");
#else
  EXPECT_EQ(platform::browser_launcher_program(), build::kBrowserLauncher);
#endif
  unsetenv("OVD_TEST_BROWSER_LAUNCHER");
}

TEST(LocalBrowserLaunch, address_is_the_single_argument_unchanged) {
  RecordingLauncher launcher;
  const std::string url = "https://example.com/a b?q=ø&x=<y>#frag";
  ASSERT_TRUE(platform::open_in_default_browser(url));
  // The leading 1 shows that the space did not split the address, and the rest that &, <, > and #
  // met no shell and that ø was not percent-encoded.
  EXPECT_EQ(launcher.record(), "1\n" + url + "\n");
}

TEST(LocalBrowserLaunch, missing_launcher_reports_the_reason_only) {
  ::setenv("OVD_TEST_BROWSER_LAUNCHER", "/nonexistent-ovd-path/xdg-open", 1);
  auto r = platform::open_in_default_browser("https://example.com/");
  ::unsetenv("OVD_TEST_BROWSER_LAUNCHER");
  ASSERT_FALSE(r);
  // rfind with position 0 can match only at the start, so npos means the text lacks this prefix.
  // Adding a prefix is left to the command, as the last test in this file shows.
  EXPECT_EQ(r.error().text.rfind("Failed to launch", 0), std::string::npos) << r.error().text;
  EXPECT_NE(r.error().text.find("No such file or directory"), std::string::npos) << r.error().text;
}

struct UrlCase {
  std::string url;
  std::string error;  // empty: launched with the text as sent
};

// Takes either command, as they share a signature. A failed ASSERT returns from this function, so
// the remaining cases of that table are skipped.
void run_cases(Result<void> (*body)(const UrlArgs&), const std::vector<UrlCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // A new launcher for each case means a new folder, so a record left by an earlier address
    // cannot be mistaken for this one's.
    RecordingLauncher launcher;
    auto r = body({c.url});
    if (c.error.empty()) {
      ASSERT_TRUE(r) << r.error().text;
      EXPECT_EQ(launcher.record(), "1\n" + c.url + "\n");
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text, c.error);
      EXPECT_FALSE(launcher.launched());  // refused before anything starts
    }
  }
}

TEST(LocalSigninUrls, oidc_open_browser_checks_in_order) {
  const std::string site(build::kSiteHost);
  // Built from the configured host, so the table holds for a build with a different site.
  const std::string authority = "Only " + site + " is allowed as OIDC authority";
  run_cases(commands::oidc_open_browser,
            {
                {"https://" + site + "/api/auth/authorize?client_id=x&state=y", ""},
                {"https://www." + site + "/authorize", ""},
                {"HTTPS://" + site + "/Upper", ""},           // scheme and host compared as normalised
                {"https://" + site + "/a b?q=\xC3\xB8", ""},  // spaces and non-ASCII pass
                {"not a url", "Invalid URL: relative URL without a base"},
                {"", "Invalid URL: relative URL without a base"},
                {"https://", "Invalid URL: empty host"},
                {"http://" + site + "/'", "Only https URLs are allowed"},
                {"ftp://" + site + "/", "Only https URLs are allowed"},
                {"https://evil.example/", authority},
                {"https://login." + site + "/", authority},
                {"https://" + site + ".evil.example/", authority},
                {"https://" + site + "/?q='", "Refusing to open URL containing unsafe character '''"},
                {"https://" + site + "/?a=$x", "Refusing to open URL containing unsafe character '$'"},
                {"https://" + site + "/\"x\"", "Refusing to open URL containing unsafe character '\"'"},
                {"https://" + site + "/a\\b", "Refusing to open URL containing unsafe character '\\'"},
                {"https://" + site + "/`id`", "Refusing to open URL containing unsafe character '`'"},
                {"https://" + site + "/(x);", "Refusing to open URL containing unsafe character '('"},
            });
}

// Here too the scheme is checked before the characters: javascript:alert(1) contains a parenthesis
// but is refused for its scheme. The refused character is put into the message as it is, so the
// carriage return appears raw.
TEST(LocalSigninUrls, open_external_url_allows_http_and_any_host) {
  run_cases(commands::open_external_url,
            {
                {"http://any.example/page", ""},
                {"https://docs.example/a?b=c#d", ""},
                {"mailto:someone@example.com", "Only http(s) URLs are allowed, got 'mailto'"},
                {"ftp://files.example/", "Only http(s) URLs are allowed, got 'ftp'"},
                {"javascript:alert(1)", "Only http(s) URLs are allowed, got 'javascript'"},
                {"http://x.example/;rm", "Refusing to open URL containing unsafe character ';'"},
                {"http://x.example/\r\nInjected: 1", "Refusing to open URL containing unsafe character '\r'"},
                {"http://x.example/a)", "Refusing to open URL containing unsafe character ')'"},
            });
}

TEST(LocalSigninUrls, launcher_that_cannot_start_fails_with_prefix) {
  ::setenv("OVD_TEST_BROWSER_LAUNCHER", "/nonexistent-ovd-path/xdg-open", 1);
  auto r = commands::open_external_url({"https://example.com/"});
  ::unsetenv("OVD_TEST_BROWSER_LAUNCHER");
  ASSERT_FALSE(r);
  // A result of 0 means the text starts with the prefix; the system's reason must follow it.
  EXPECT_EQ(r.error().text.rfind("Failed to open browser: ", 0), 0u) << r.error().text;
  EXPECT_NE(r.error().text.find("No such file or directory"), std::string::npos);
}

}  // namespace
}  // namespace ovd
