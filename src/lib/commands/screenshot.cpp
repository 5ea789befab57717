#include "screenshot.hpp"

#include "dispatch.hpp"

namespace ovd::commands {

Result<std::string> take_screenshot(const ArgReader&, AppHandle&) { return unavailable("take_screenshot"); }

}  // namespace ovd::commands
