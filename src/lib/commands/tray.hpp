// The tray icon's tooltip.
//
// Command handlers for the command table (dispatch.cpp): each reads its
// arguments with the ArgReader, runs its body and yields the answer's JSON
// text or the one error text.
#pragma once

#include <string>

#include "lib/app_handle.hpp"
#include "lib/args.hpp"
#include "base/result.hpp"

namespace ovd::commands {

Result<std::string> update_tray_tooltip(const ArgReader& args, AppHandle& app);

}  // namespace ovd::commands
