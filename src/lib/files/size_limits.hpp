// Size limits of the file commands. Every limit is inclusive: a length equal
// to the limit passes, one byte more is refused.
//
// Readers compare the length the file system reports before reading; writers
// compare the length of the content before touching the file system. Every
// read is also bounded by its limit plus one byte, whatever the metadata said.
#pragma once

#include <cstdint>

#include "base/result.hpp"

namespace ovd::files {

inline constexpr std::uint64_t kReadLimit = 20'971'520;       // fs_read_file, read_file_bytes
inline constexpr std::uint64_t kChatReadLimit = 5'242'880;    // read_text_file_for_chat
inline constexpr std::uint64_t kSearchFileLimit = 5'242'880;  // files searched by fs_search_content
inline constexpr std::uint64_t kWriteLimit = 52'428'800;      // every writer with a content limit
// Bound of the readers without a limit of their own (read_file_content,
// fs_edit_block): no file those commands accept in practice reaches it, and it
// keeps a read of an endless or huge file within memory.
inline constexpr std::uint64_t kWholeReadBound = 20'971'520;

// "File too large (" + length + " bytes, limit " + limit + ")" when length > limit.
Result<void> check_file_length(std::uint64_t length, std::uint64_t limit);

// fs_write_file's content limit: "Content too large (" + length + " bytes)".
Result<void> check_content_length(std::uint64_t length);

}  // namespace ovd::files
