// Sign-in: opening the browser and the loopback callback listener.
//
// Command handlers for the command table (dispatch.cpp): each reads its
// arguments with the ArgReader, runs its body and yields the answer's JSON
// text or the one error text.
#pragma once

#include <string>

#include "app_handle.hpp"
#include "args.hpp"
#include "result.hpp"

namespace ovd::commands {

Result<std::string> oidc_open_browser(const ArgReader& args, AppHandle& app);
Result<std::string> open_external_url(const ArgReader& args, AppHandle& app);
Result<std::string> oidc_await_callback(const ArgReader& args, AppHandle& app);
Result<std::string> oidc_cancel_callback(const ArgReader& args, AppHandle& app);

}  // namespace ovd::commands
