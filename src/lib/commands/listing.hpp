// Directory listing and search by name and by content.
//
// The bodies of the command table (dispatch.cpp): each takes its argument
// record and yields its value or the one error text. The walks run on the
// calling window's queue; they refuse a protected start folder ("Path is in
// the system-protected list: " + path), never enter a protected folder or a
// link, and are bounded by their caps and depth. Names and paths are UTF-8
// with invalid bytes replaced by U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "lib/commands/file_args.hpp"
#include "lib/records.hpp"

namespace ovd::commands {

inline constexpr std::size_t kListEntryCap = 5000;
inline constexpr unsigned kSearchDeepestLevel = 6;
inline constexpr std::uint64_t kSearchFilesDefaultMax = 200;
inline constexpr std::uint64_t kSearchContentDefaultMax = 100;
inline constexpr std::size_t kMatchContentScalars = 300;

// At most 5,000 entries, depth first; subfolders only when recursive, down to
// level maxDepth (default 5). An unreadable start folder fails with
// "Cannot read directory " + path + ": " + description; everything deeper is
// skipped silently.
Result<std::vector<DirEntry>> fs_list_directory(const ListDirectoryArgs& a);
// Paths whose lower-cased name contains the lower-cased pattern, down to
// level 6, at most maxResults (default 200). Never fails after the guard.
Result<std::vector<std::string>> fs_search_files(const SearchFilesArgs& a);
// Lines containing the query (both lower-cased), in files of at most
// 5,242,880 bytes down to level 6, at most maxResults (default 100).
// Never fails after the guard.
Result<std::vector<SearchMatch>> fs_search_content(const SearchContentArgs& a);

}  // namespace ovd::commands
