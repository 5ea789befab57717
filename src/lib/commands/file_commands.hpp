// Chat and document file commands: reading attachments and documents, writing saved answers and exports.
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

Result<std::string> read_file_content(const ArgReader& args, AppHandle& app);
Result<std::string> read_file_bytes(const ArgReader& args, AppHandle& app);
Result<std::string> read_text_file_for_chat(const ArgReader& args, AppHandle& app);
Result<std::string> write_text_file(const ArgReader& args, AppHandle& app);
Result<std::string> write_text_file_with_dirs(const ArgReader& args, AppHandle& app);
Result<std::string> write_binary_file(const ArgReader& args, AppHandle& app);

}  // namespace ovd::commands
