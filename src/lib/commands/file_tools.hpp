// File tools: read, write, append, edit, delete, create, move, copy and inspect paths.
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

Result<std::string> fs_read_file(const ArgReader& args, AppHandle& app);
Result<std::string> fs_write_file(const ArgReader& args, AppHandle& app);
Result<std::string> fs_append_file(const ArgReader& args, AppHandle& app);
Result<std::string> fs_edit_block(const ArgReader& args, AppHandle& app);
Result<std::string> fs_delete_path(const ArgReader& args, AppHandle& app);
Result<std::string> fs_create_directory(const ArgReader& args, AppHandle& app);
Result<std::string> fs_move(const ArgReader& args, AppHandle& app);
Result<std::string> fs_copy(const ArgReader& args, AppHandle& app);
Result<std::string> fs_get_info(const ArgReader& args, AppHandle& app);

}  // namespace ovd::commands
