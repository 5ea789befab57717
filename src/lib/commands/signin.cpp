#include "signin.hpp"

#include "dispatch.hpp"
#include "signin_flags.hpp"

namespace ovd::commands {

Result<std::string> oidc_open_browser(const ArgReader&, AppHandle&) { return unavailable("oidc_open_browser"); }
Result<std::string> open_external_url(const ArgReader&, AppHandle&) { return unavailable("open_external_url"); }
Result<std::string> oidc_await_callback(const ArgReader&, AppHandle&) { return unavailable("oidc_await_callback"); }

Result<std::string> oidc_cancel_callback(const ArgReader&, AppHandle&) {
  // Reads no arguments and cannot fail; the flag stays raised until the next
  // wait clears it.
  oidc_cancel_requested.store(true, std::memory_order_seq_cst);
  return std::string("null");
}

}  // namespace ovd::commands
