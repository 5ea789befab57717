#include <cstdlib>
#include <string_view>

#include "lib/build_config.hpp"
#include "lib/platform/browser_launcher.hpp"
#include "webhost/core/launcher.hpp"

namespace ovd::platform {

std::string browser_launcher_program() {
#ifdef OVD_TEST_HOOKS
  if (const char* test_program = std::getenv("OVD_TEST_BROWSER_LAUNCHER"); test_program && *test_program)
    return test_program;
#endif
  return std::string(build::kBrowserLauncher);
}

// The launcher program is xdg-open, or the test build's recording stand-in.
Result<void> open_in_default_browser(const std::string& url) {
  const std::string program = browser_launcher_program();
  auto launched = webhost::launch_default_handler(program, url);
  if (launched) return {};
  // The launcher's text is "Failed to launch <program>: <reason>"; the caller
  // words its own prefix, so only the reason is passed on.
  std::string text = std::move(launched).take_error().text;
  const std::string prefix = "Failed to launch " + program + ": ";
  if (text.starts_with(prefix)) text.erase(0, prefix.size());
  return fail(std::move(text));
}

}  // namespace ovd::platform
