// The browsers' bookmark reader.
//
// The body of the command table (dispatch.cpp), on the calling window's queue.
#pragma once

#include <string>
#include <vector>

#include "base/result.hpp"
#include "lib/args.hpp"
#include "lib/platform/bookmark_sources.hpp"
#include "lib/records.hpp"

namespace ovd::commands {

// Every http(s) bookmark of the sources, in order (source, then the roots
// bookmark bar, other, synced, then depth first in file order), each address
// once at its first position. A source whose file is missing, unreadable, not
// a regular file, not UTF-8 or not JSON adds nothing. Never fails.
std::vector<Bookmark> read_bookmarks(const std::vector<platform::BookmarkSource>& sources);

// Appends the http(s) bookmarks of one bookmark file's roots to `out`
// (no duplicate removal).
void read_bookmarks_file(const platform::BookmarkSource& source, std::vector<Bookmark>& out);

// The body: read_bookmarks of the platform's sources, or "LOCALAPPDATA env
// var not set" when they cannot be named.
Result<std::vector<Bookmark>> read_browser_bookmarks(const NoArgs& args);

}  // namespace ovd::commands
