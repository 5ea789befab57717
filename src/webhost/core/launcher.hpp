// Opening an address with the desktop's default handler.
//
// The launcher program is the application's to choose (xdg-open on Linux)
// and handed to the host layer as configuration. It is started with the
// address as its one argument: argv, no shell, standard streams on
// /dev/null, not waited for.
#pragma once

#include <string>
#include <string_view>

#include "base/result.hpp"

namespace ovd::webhost {

// Any thread. Fails only when the launcher cannot be started; the text is
// "Failed to launch <program>: <reason>".
Result<void> launch_default_handler(std::string_view program, const std::string& target);

}  // namespace ovd::webhost
