// Chat and document file commands: reading attachments and documents, writing saved answers and exports.
//
// The bodies of the command table (dispatch.cpp): each takes its argument
// record and yields its value or the one error text. All run on the calling
// window's queue, run their guards and limits before any effect, and quote
// paths exactly as sent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "lib/commands/file_args.hpp"

namespace ovd::commands {

// Chat-file guard, then the whole file as UTF-8 text (bounded at 20 MiB).
// "Failed to read file " + path + ": " + description.
Result<std::string> read_file_content(const PathArgs& a);
// Chat-file guard; "Cannot stat " + path + ": " + description; length at most
// 20,971,520 ("File too large (...)"); "Failed to read file " + path + ": " + description.
Result<std::vector<std::uint8_t>> read_file_bytes(const PathArgs& a);
// As read_file_bytes with the limit 5,242,880 and UTF-8 text.
Result<std::string> read_text_file_for_chat(const PathArgs& a);
// Content at most 52,428,800 bytes ("File too large (...)"), the path rules
// (path_guard.hpp), then create or truncate: "Failed to write " + path +
// ": " + description. No folder is made.
Result<void> write_text_file(const PathTextArgs& a);
Result<void> write_binary_file(const PathBytesArgs& a);
// Content limit; "Refusing to write into system path: " + path; missing
// parent folders created ("Failed to create parent directory " + parent +
// ": " + description); then the write as write_text_file.
Result<void> write_text_file_with_dirs(const PathTextArgs& a);

}  // namespace ovd::commands
