// The account server's e-mail alert preferences: the four switches of the
// settings page's notifications tab.
#pragma once

#include <vector>

#include "routes.hpp"

namespace ovd::standin {

// The preferences of an account that never saved any: every balance alert
// on, the bonus alert off.
Json default_notification_preferences();

std::vector<Route> notification_routes();

}  // namespace ovd::standin
