#include "file_tools.hpp"

#include "dispatch.hpp"

namespace ovd::commands {

Result<std::string> fs_read_file(const ArgReader&, AppHandle&) { return unavailable("fs_read_file"); }
Result<std::string> fs_write_file(const ArgReader&, AppHandle&) { return unavailable("fs_write_file"); }
Result<std::string> fs_append_file(const ArgReader&, AppHandle&) { return unavailable("fs_append_file"); }
Result<std::string> fs_edit_block(const ArgReader&, AppHandle&) { return unavailable("fs_edit_block"); }
Result<std::string> fs_delete_path(const ArgReader&, AppHandle&) { return unavailable("fs_delete_path"); }
Result<std::string> fs_create_directory(const ArgReader&, AppHandle&) { return unavailable("fs_create_directory"); }
Result<std::string> fs_move(const ArgReader&, AppHandle&) { return unavailable("fs_move"); }
Result<std::string> fs_copy(const ArgReader&, AppHandle&) { return unavailable("fs_copy"); }
Result<std::string> fs_get_info(const ArgReader&, AppHandle&) { return unavailable("fs_get_info"); }

}  // namespace ovd::commands
