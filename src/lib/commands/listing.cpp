#include "listing.hpp"

#include "dispatch.hpp"

namespace ovd::commands {

Result<std::string> fs_list_directory(const ArgReader&, AppHandle&) { return unavailable("fs_list_directory"); }
Result<std::string> fs_search_files(const ArgReader&, AppHandle&) { return unavailable("fs_search_files"); }
Result<std::string> fs_search_content(const ArgReader&, AppHandle&) { return unavailable("fs_search_content"); }

}  // namespace ovd::commands
