#include "file_commands.hpp"

#include "dispatch.hpp"

namespace ovd::commands {

Result<std::string> read_file_content(const ArgReader&, AppHandle&) { return unavailable("read_file_content"); }
Result<std::string> read_file_bytes(const ArgReader&, AppHandle&) { return unavailable("read_file_bytes"); }
Result<std::string> read_text_file_for_chat(const ArgReader&, AppHandle&) { return unavailable("read_text_file_for_chat"); }
Result<std::string> write_text_file(const ArgReader&, AppHandle&) { return unavailable("write_text_file"); }
Result<std::string> write_text_file_with_dirs(const ArgReader&, AppHandle&) { return unavailable("write_text_file_with_dirs"); }
Result<std::string> write_binary_file(const ArgReader&, AppHandle&) { return unavailable("write_binary_file"); }

}  // namespace ovd::commands
