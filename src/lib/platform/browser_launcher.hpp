// Opening an address in the user's default browser.
//
// argv only (no shell), no console, not waited for. Thread: any.
#pragma once

#include <string>

#include "result.hpp"

namespace ovd::platform {

// Fails only when the launcher cannot be started, with the system's
// description of why (the caller adds its prefix).
Result<void> open_in_default_browser(const std::string& url);

}  // namespace ovd::platform
