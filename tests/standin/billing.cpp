#include "billing.hpp"

#include <algorithm>
#include <string>

#include "account.hpp"
#include "standin.hpp"

namespace ovd::standin {
namespace {

double number_or(const Json& record, const char* name, double fallback) {
  const auto it = record.find(name);
  return it != record.end() && it->is_number() ? it->get<double>() : fallback;
}

// GET /api/me/billing-settings (bearer): the account's settings with its
// customer type; 404 until they are seeded (a server without the endpoint).
void billing_settings(Exchange& x, State& s) {
  if (!require_bearer(x, s.account)) return;
  if (s.account.billing_settings.is_null()) return x.json(404, {{"error", "not_found"}});
  Json body = s.account.billing_settings;
  body["customer_type"] = account_customer_type(s.account.profile);
  x.json(200, body);
}

// GET /api/me/autotopup (bearer): {enabled, trigger_usd, last_purchase_usd}.
void get_autotopup(Exchange& x, State& s) {
  if (require_bearer(x, s.account)) x.json(200, s.account.autotopup);
}

// PUT /api/me/autotopup {enabled} (bearer): the new state; 400 unless
// enabled is a boolean; 409 "no_prior_purchase" for switching on before any
// purchase (there is no stored payment method to charge).
void put_autotopup(Exchange& x, State& s) {
  if (!require_bearer(x, s.account)) return;
  const Json body = x.body_json();
  if (!body.is_object() || !body.value("enabled", Json()).is_boolean())
    return x.json(400, {{"error", "invalid_request"}, {"message", "enabled must be true or false"}});
  Json& state = s.account.autotopup;
  if (body["enabled"] == true && state.value("last_purchase_usd", Json()).is_null())
    return x.json(409, {{"error", "no_prior_purchase"}});
  state["enabled"] = body["enabled"];
  x.json(200, state);
}

// POST /api/refund/request {} or {amount_usd} (bearer): refunds the amount
// asked for, else all that is refundable; the balance drops by it at once.
// 400 for an amount that is not above 0 or exceeds what is refundable, 409
// "nothing_refundable" when nothing is.
void request_refund(Exchange& x, State& s) {
  if (!require_bearer(x, s.account)) return;
  const Json body = x.req.body.empty() ? Json::object() : x.body_json();
  const bool asked = body.is_object() && body.contains("amount_usd");
  if (!body.is_object() || (asked && !(body["amount_usd"].is_number() && body["amount_usd"].get<double>() > 0)))
    return x.json(400, {{"error", "invalid_request"}, {"message", "amount_usd must be a number above 0"}});
  Json& profile = s.account.profile;
  const double refundable = refundable_usd(profile);
  if (refundable <= 0) return x.json(409, {{"error", "nothing_refundable"}});
  const double amount = asked ? body["amount_usd"].get<double>() : refundable;
  if (amount > refundable)
    return x.json(400, {{"error", "invalid_request"}, {"message", "amount_usd exceeds the refundable balance"}});
  Json& credits = profile["credits"];
  credits["balance"] = number_or(credits, "balance", 0) - amount;
  if (credits.contains("totalAvailableUsd")) credits["totalAvailableUsd"] = number_or(credits, "totalAvailableUsd", 0) - amount;
  const std::string id = "standin-refund-" + std::to_string(s.account.refunds.size() + 1);
  s.account.refunds.push_back({{"refund_id", id}, {"amount_usd", amount}});
  x.json(200, {{"refund_id", id}, {"amount_usd", amount}, {"status", "pending"}});
}

}  // namespace

Json default_billing_settings() {
  return {{"orvaco_margin_pct", 0},
          {"savings_share_orvaco", 0.4},
          {"savings_share_customer", 0.6},
          {"min_balance_for_request", 0.01},
          {"signup_bonus_credit_usd", 1},
          {"signup_bonus_api_usd", 10},
          {"credit_bonus_max_per_call_usd", 0.25},
          {"min_credit_purchase_usd", 5},
          {"autotopup_trigger_usd", 5},
          {"autotopup_amount_usd", 15},
          {"new_account_age_days", 30},
          {"new_account_suspend_usd", 10},
          {"new_account_suspend_days", 14},
          {"est_account_suspend_usd", 50},
          {"est_account_suspend_days", 30},
          {"est_account_collect_usd", 100},
          {"est_account_collect_days", 60},
          {"audit_log_retention_years", 5}};
}

Json default_autotopup() { return {{"enabled", false}, {"trigger_usd", 5}, {"last_purchase_usd", nullptr}}; }

std::string account_customer_type(const Json& profile) {
  const Json type = profile.value("customerType", Json());
  if (type == "api" || type == "credit") return type.get<std::string>();
  return profile.value("apiMode", Json()) == "own-key" ? "api" : "credit";
}

double refundable_usd(const Json& profile) {
  const Json credits = profile.value("credits", Json::object());
  if (!credits.is_object()) return 0;
  return std::max(0.0, number_or(credits, "balance", 0) - number_or(credits, "bonusRemainingUsd", 0));
}

std::vector<Route> billing_routes() {
  return {
      {"GET", "account", "/api/me/billing-settings", billing_settings},
      {"GET", "account", "/api/me/autotopup", get_autotopup},
      {"PUT", "account", "/api/me/autotopup", put_autotopup},
      {"POST", "account", "/api/refund/request", request_refund},
  };
}

}  // namespace ovd::standin
