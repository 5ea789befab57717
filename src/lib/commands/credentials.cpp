#include "credentials.hpp"

#include "dispatch.hpp"

namespace ovd::commands {

Result<std::string> store_credential(const ArgReader&, AppHandle&) { return unavailable("store_credential"); }
Result<std::string> get_credential(const ArgReader&, AppHandle&) { return unavailable("get_credential"); }
Result<std::string> delete_credential(const ArgReader&, AppHandle&) { return unavailable("delete_credential"); }

}  // namespace ovd::commands
