// Opening an address with the desktop's default handler.
//
// The launcher program (xdg-open on Linux; a build setting so that tests can
// put a recording launcher first) is started with the address as its one
// argument: argv, no shell, standard streams on /dev/null, not waited for.
#pragma once

#include <string>
#include <string_view>

#include "lib/result.hpp"

namespace ovd::webhost {

// Any thread. The launcher program to pass to launch_default_handler: the
// build setting ovd::build::kBrowserLauncher (cache variable
// OVD_BROWSER_LAUNCHER). Only the test build also reads the environment
// variable OVD_TEST_BROWSER_LAUNCHER, which, when set and not empty, takes its
// place so that tests can record launches instead of opening a browser.
std::string browser_launcher_program();

// Any thread. Fails only when the launcher cannot be started; the text is
// "Failed to launch <program>: <reason>".
Result<void> launch_default_handler(std::string_view program, const std::string& target);

}  // namespace ovd::webhost
