// The account server's usage record: the usage history by day or month,
// the plan, the employees, the key summary and the footprint formulas.
// Seeded through the control port (POST /usage); every member has a
// default that a reset restores.
#pragma once

#include <string>
#include <vector>

#include "routes.hpp"

namespace ovd::standin {

struct Usage {
  Usage();

  // The requests the history reports, as the server keeps them: "timestamp"
  // (ISO-8601 UTC), "provider", "model", the token counts
  // ("tokens_input_sent", "tokens_output", "tokens_input_saved") and the
  // money ("customer_charge_usd", "gross_savings_usd",
  // "customer_savings_usd", "orvaco_profit_usd", "balance_after_usd").
  Json entries = Json::array();
  // The bodies of /api/me/plan, /api/me/employees ({"employees": list}) and
  // /api/me/api-keys-summary; null answers 404 (the key summary's default:
  // the endpoint is not deployed).
  Json plan;
  Json employees;
  Json key_summary;
  // The "formulas" member of /api/green-ai/formulas and its entity tag.
  Json formulas;
  std::string formulas_etag;

  // GET /usage; POST /usage merges a patch of these members (throws
  // std::invalid_argument naming a bad one, and then changes nothing).
  Json snapshot() const;
  void seed(const Json& patch);
};

// The history document for a query (period "day" or "month", from and to
// as YYYY-MM-DD, both inclusive and each optional, limit, default 100): the
// newest `limit` entries within the dates, newest first; the periods of all
// of them, oldest first, dated by their day or the first of their month;
// and the summary of all of them. A timestamp's date is its UTC date (the
// "tz" parameter is not applied). Throws std::invalid_argument for a bad
// period, date or limit.
Json usage_history(const Json& entries, const std::string& query);

std::vector<Route> usage_routes();

}  // namespace ovd::standin
