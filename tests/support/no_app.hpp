// The application as seen by commands under test that never need it: every
// call succeeds without effect.
#pragma once

#include <string>

#include "lib/app_handle.hpp"

namespace ovd::testing {

struct NoApp : AppHandle {
  Result<void> set_tray_tooltip(const std::string&) override { return {}; }
};

}  // namespace ovd::testing
