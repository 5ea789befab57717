// File tools: read, write, append, edit, delete, create, move, copy and inspect paths.
//
// The bodies of the command table (dispatch.cpp): each takes its argument
// record and yields its value or the one error text, on the calling
// window's queue. Each body first passes its path (for fs_move and fs_copy:
// src, then dst) through the path rules and the system-path guard, refusing
// with "Path is in the system-protected list: " + the path as sent; a path
// that names a folder for a destructive tool is tested as a folder, and one
// that deletes, moves or copies a whole folder is also refused when a listed
// folder lies inside it. The operation then acts on what the guard resolved.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.hpp"
#include "lib/commands/file_args.hpp"
#include "lib/records.hpp"

namespace ovd::commands {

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
// "Cannot stat " + path; "Failed to remove dir " / "Failed to remove file " +
// path + ": " + description. The removal never follows links, and a folder
// inside that the guard refuses ends it ("Operation not permitted").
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
