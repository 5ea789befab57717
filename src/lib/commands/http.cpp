#include "http.hpp"

#include "dispatch.hpp"

namespace ovd::commands {

Result<std::string> http_request(const ArgReader&, AppHandle&) { return unavailable("http_request"); }

}  // namespace ovd::commands
