// The browsers' bookmark reader.
//
// Command handlers for the command table (dispatch.cpp): each reads its
// arguments with the ArgReader, runs its body and yields the answer's JSON
// text or the one error text.
#pragma once

#include <string>
#include <vector>

#include "lib/app_handle.hpp"
#include "lib/args.hpp"
#include "lib/platform/bookmark_sources.hpp"
#include "lib/records.hpp"
#include "base/result.hpp"

namespace ovd::commands {

// Every http(s) bookmark of the sources, in order (source, then the roots
// bookmark bar, other, synced, then depth first in file order), each address
// once at its first position. A source whose file is missing, unreadable, not
// a regular file, not UTF-8 or not JSON adds nothing. Never fails.
std::vector<Bookmark> read_bookmarks(const std::vector<platform::BookmarkSource>& sources);

// Appends the http(s) bookmarks of one bookmark file's roots to `out`
// (no duplicate removal).
void read_bookmarks_file(const platform::BookmarkSource& source, std::vector<Bookmark>& out);

Result<std::string> read_browser_bookmarks(const ArgReader& args, AppHandle& app);

}  // namespace ovd::commands
