/*
 * Finds the capture helper beside the running program, runs it and turns its output into the
 * result. The helper's exit code decides which of its two streams is used.
 */
#include "lib/commands/screenshot.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "lib/text.hpp"

namespace ovd::commands {
namespace {

constexpr std::string_view kFailed = "Screenshot failed: ";

// The folder of the running program, from /proc/self/exe.
Result<std::string> own_folder() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long path without an error, so a completely filled buffer is treated as too
  // long.
  if (n < 0 || static_cast<std::size_t>(n) >= path.size()) {
    const int e = n < 0 ? errno : ENAMETOOLONG;
    return os_error("Screenshot failed", "", e);
  }
  path.resize(static_cast<std::size_t>(n));
  // "/opt/app/prog" gives "/opt/app"; "/prog" gives an empty folder, which still makes a valid
  // path once "/" and the helper name are added.
  return path.substr(0, path.rfind('/'));
}

}  // namespace

Result<std::string> take_screenshot_with(const std::string& helper, const platform::ChildLimits& limits) {
  auto ran = platform::run_child({helper}, limits);
  if (!ran) return fail(std::string(kFailed) + ran.error().text);
  // The helper's own error text stands alone here, without the prefix.
  if (ran->exit_code != 0) return fail(text::to_utf8_lossy(ran->err));
  return std::string(text::trim_unicode_white_space(text::to_utf8_lossy(ran->out)));
}

Result<std::string> take_screenshot(const NoArgs&) {
  auto folder = own_folder();
  if (!folder) return std::move(folder).take_error();
  return take_screenshot_with(*folder + "/" + kScreenshotHelper, platform::ChildLimits{});
}

}  // namespace ovd::commands
