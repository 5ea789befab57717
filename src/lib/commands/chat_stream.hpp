// The streaming chat command and its abort.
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

Result<std::string> stream_chat_request(const ArgReader& args, AppHandle& app);
Result<std::string> abort_chat_stream(const ArgReader& args, AppHandle& app);

}  // namespace ovd::commands
