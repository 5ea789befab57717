// The process-wide sign-in cancel flag: raised by oidc_cancel_callback,
// cleared when a wait starts, polled by the loopback listener. One sign-in
// wait at a time.
#pragma once

#include <atomic>

namespace ovd::commands {

inline std::atomic<bool> oidc_cancel_requested{false};

}  // namespace ovd::commands
