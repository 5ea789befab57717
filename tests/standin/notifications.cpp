#include "notifications.hpp"

#include <array>

#include "account.hpp"
#include "standin.hpp"

namespace ovd::standin {
namespace {

constexpr std::array<const char*, 4> kSwitches = {"emailWarn", "emailCritical", "emailEmpty", "emailBonusHalfBurned"};

// GET /api/me/notification-preferences (bearer): the profile's
// "notificationPreferences" member when seeded or saved, else the defaults.
void get_preferences(Exchange& x, State& s) {
  if (!require_bearer(x, s.account)) return;
  const auto& p = s.account.profile;
  x.json(200,
         p.contains("notificationPreferences") ? p["notificationPreferences"] : default_notification_preferences());
}

// PUT /api/me/notification-preferences {the four booleans} (bearer): all
// four are required, nothing else is taken; kept in the profile as
// "notificationPreferences" and answered back. 400 for anything else.
void put_preferences(Exchange& x, State& s) {
  if (!require_bearer(x, s.account)) return;
  const Json body = x.body_json();
  bool ok = body.is_object() && body.size() == kSwitches.size();
  for (const char* name : kSwitches) ok = ok && body.contains(name) && body[name].is_boolean();
  if (!ok)
    return x.json(
        400, {{"error", "send exactly emailWarn, emailCritical, emailEmpty and emailBonusHalfBurned as booleans"}});
  s.account.profile["notificationPreferences"] = body;
  x.json(200, body);
}

}  // namespace

Json default_notification_preferences() {
  return {{"emailWarn", true}, {"emailCritical", true}, {"emailEmpty", true}, {"emailBonusHalfBurned", false}};
}

std::vector<Route> notification_routes() {
  return {
      {"GET", "account", "/api/me/notification-preferences", get_preferences},
      {"PUT", "account", "/api/me/notification-preferences", put_preferences},
  };
}

}  // namespace ovd::standin
