#include "shell.hpp"

#include "account.hpp"
#include "standin.hpp"

namespace ovd::standin {
namespace {

// GET /api/me/account-status (bearer): the profile's "accountStatus" member
// when seeded, else the default standing.
void account_status(Exchange& x, State& s) {
  if (!require_bearer(x, s.account)) return;
  const auto& p = s.account.profile;
  x.json(200, p.contains("accountStatus") ? p["accountStatus"] : default_account_status());
}

// PUT /api/me/customer-type {customer_type: "api" | "credit"} (bearer):
// kept in the profile as "customerType"; 400 for another value.
void customer_type(Exchange& x, State& s) {
  if (!require_bearer(x, s.account)) return;
  const Json body = x.body_json();
  if (!body.is_object() || (body.value("customer_type", Json()) != "api" && body.value("customer_type", Json()) != "credit"))
    return x.json(400, {{"error", "customer_type must be \"api\" or \"credit\""}});
  s.account.profile["customerType"] = body["customer_type"];
  x.json(200, {{"customer_type", body["customer_type"]}});
}

}  // namespace

Json default_account_status() {
  return {{"account_age_days", 400},
          {"arrears_usd", 0},
          {"suspended", false},
          {"in_collections", false},
          {"bonus_grants", Json::array()}};
}

std::vector<Route> shell_routes() {
  return {
      {"GET", "account", "/api/me/account-status", account_status},
      {"PUT", "account", "/api/me/customer-type", customer_type},
  };
}

}  // namespace ovd::standin
