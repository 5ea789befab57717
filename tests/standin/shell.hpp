// The account server's endpoints that the page's frame reads and the
// welcome view writes: the account's standing and its customer type.
#pragma once

#include <vector>

#include "routes.hpp"

namespace ovd::standin {

// The default standing of the account: established, nothing owed.
Json default_account_status();

std::vector<Route> shell_routes();

}  // namespace ovd::standin
