// Opening an address in the user's default browser.
//
// argv only (no shell), no console, not waited for. Thread: any.
#pragma once

#include <string>

#include "base/result.hpp"

namespace ovd::platform {

// The program that opens addresses with the desktop: the build setting
// ovd::build::kBrowserLauncher (cache variable OVD_BROWSER_LAUNCHER). Only
// the test build also reads the environment variable
// OVD_TEST_BROWSER_LAUNCHER, which, when set and not empty, takes its place
// so that tests can record launches instead of opening a browser. Read at
// every call.
std::string browser_launcher_program();

// Fails only when the launcher cannot be started, with the system's
// description of why (the caller adds its prefix).
Result<void> open_in_default_browser(const std::string& url);

}  // namespace ovd::platform
