#include "public_fetch.hpp"

#include "dispatch.hpp"

namespace ovd::commands {

Result<std::string> fetch_public_url(const ArgReader&, AppHandle&) { return unavailable("fetch_public_url"); }

}  // namespace ovd::commands
