// The screenshot of the primary screen.
//
// The body of the command table (dispatch.cpp), on the calling window's
// queue (it waits for the capture helper).
#pragma once

#include <string>

#include "base/result.hpp"
#include "lib/args.hpp"
#include "lib/platform/child_process.hpp"

namespace ovd::commands {

// The capture helper's file name; it lives in the running program's folder.
inline constexpr const char* kScreenshotHelper = "ovd-screenshot";

// Blocks until the helper has ended, at most limits.timeout. Runs `helper` with no arguments. Exit code 0: its standard
// output, decoded as UTF-8 (invalid sequences become U+FFFD) and trimmed of white space at both ends — the base64 text
// of a PNG of the primary screen. Another exit code: its standard error, decoded the same way, untrimmed. The helper
// not starting, or passing a bound: "Screenshot failed: " + description.
Result<std::string> take_screenshot_with(const std::string& helper, const platform::ChildLimits& limits);

// take_screenshot_with the helper in the running program's folder.
Result<std::string> take_screenshot(const NoArgs& args);

}  // namespace ovd::commands
