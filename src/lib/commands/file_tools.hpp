// File tools: read, write, append, edit, delete, create, move, copy and inspect paths.
//
// Command handlers for the command table (dispatch.cpp): each reads its
// arguments with the ArgReader, runs its body and yields the answer's JSON
// text or the one error text. Each body first passes its path (for fs_move and
// fs_copy: src, then dst) through the system-path guard, refusing with
// "Path is in the system-protected list: " + the path as sent; a path that
// names a folder for a destructive tool is tested as a folder. Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "lib/app_handle.hpp"
#include "lib/args.hpp"
#include "lib/commands/file_args.hpp"
#include "lib/records.hpp"
#include "base/result.hpp"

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

// "Cannot stat " + path; length at most 20,971,520 ("File too large (...)");
// "Failed to read " + path + ": " + description (also for invalid UTF-8).
Result<std::string> fs_read_file(const PathArgs& a);
// "Content too large (" + length + " bytes)" over 52,428,800; missing parent
// folders created ("Failed to create parent dir: " + description);
// "Failed to write " + path + ": " + description.
Result<void> fs_write_file(const PathTextArgs& a);
// "Failed to open " + path + ": " + description; "Failed to append: " + description.
Result<void> fs_append_file(const PathTextArgs& a);
// Replaces the one occurrence of old_text. "Failed to read " / "Failed to write "
// + path + ": " + description; "old_text not found in " + path;
// "old_text occurs " + n + " times in " + path + " \u2014 make it more specific".
Result<void> fs_edit_block(const EditBlockArgs& a);
// "Cannot stat " + path; "Failed to remove dir " / "Failed to remove file " + path + ": " + description.
Result<void> fs_delete_path(const PathArgs& a);
// With every missing ancestor; an existing folder is success.
// "Failed to create " + path + ": " + description.
Result<void> fs_create_directory(const PathArgs& a);
// One rename; "Failed to move " + src + " \u2192 " + dst + ": " + description.
Result<void> fs_move(const MoveArgs& a);
// Copies a regular file, replacing dst; never onto src itself. The bytes
// copied, or "Failed to copy " + src + " \u2192 " + dst + ": " + description.
Result<std::uint64_t> fs_copy(const MoveArgs& a);
// A missing path answers exists false (not an error); "Cannot stat " + path
// when the entry vanishes between the two readings.
Result<FileInfo> fs_get_info(const PathArgs& a);

}  // namespace ovd::commands
