#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/browser_launcher.hpp"

namespace ovd {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Makes a recording launcher the browser launcher (the test build's
// OVD_TEST_BROWSER_LAUNCHER); it writes its argument count and arguments, one
// per line, to a file.
class RecordingLauncher {
 public:
  RecordingLauncher() {
    char tmpl[] = "/tmp/ovd-launch-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    record_ = dir_ / "record";
    const fs::path script = dir_ / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '"
                          << record_.string() << ".tmp' && mv '" << record_.string() << ".tmp' '"
                          << record_.string() << "'\n";
    ::chmod(script.c_str(), 0755);
    ::setenv("OVD_TEST_BROWSER_LAUNCHER", script.c_str(), 1);
  }
  ~RecordingLauncher() {
    ::unsetenv("OVD_TEST_BROWSER_LAUNCHER");
    fs::remove_all(dir_);
  }
  // The launcher runs detached; wait (bounded) for its record.
  std::string record() const {
    for (int i = 0; i < 1000 && !fs::exists(record_); ++i) std::this_thread::sleep_for(10ms);
    std::ifstream in(record_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool launched() const { return fs::exists(record_); }

 private:
  fs::path dir_, record_;
};

TEST(LocalBrowserLaunch, address_is_the_single_argument_unchanged) {
  RecordingLauncher launcher;
  const std::string url = "https://example.com/a b?q=ø&x=<y>#frag";
  ASSERT_TRUE(platform::open_in_default_browser(url));
  EXPECT_EQ(launcher.record(), "1\n" + url + "\n");
}

TEST(LocalBrowserLaunch, missing_launcher_reports_the_reason_only) {
  ::setenv("OVD_TEST_BROWSER_LAUNCHER", "/nonexistent-ovd-path/xdg-open", 1);
  auto r = platform::open_in_default_browser("https://example.com/");
  ::unsetenv("OVD_TEST_BROWSER_LAUNCHER");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text.rfind("Failed to launch", 0), std::string::npos) << r.error().text;
  EXPECT_NE(r.error().text.find("No such file or directory"), std::string::npos) << r.error().text;
}

}  // namespace
}  // namespace ovd
