// Where the installed browsers keep their bookmark files.
//
// Each source is a browser's default profile's "Bookmarks" JSON file, in a
// fixed order (the earlier source wins when an address is in several). Only
// the profile named Default is a source. Thread: any.
#pragma once

#include <string>
#include <vector>

#include "base/result.hpp"

namespace ovd::platform {

struct BookmarkSource {
  std::string browser;  // the `browser` value of its bookmarks
  std::string file;     // absolute path; it may not exist
};

// Fails with "LOCALAPPDATA env var not set" when the folder the sources live
// under cannot be named from the environment (unset, or not valid UTF-8).
Result<std::vector<BookmarkSource>> bookmark_sources();

}  // namespace ovd::platform
