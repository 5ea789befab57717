#include "bookmarks.hpp"

#include "dispatch.hpp"

namespace ovd::commands {

Result<std::string> read_browser_bookmarks(const ArgReader&, AppHandle&) { return unavailable("read_browser_bookmarks"); }

}  // namespace ovd::commands
