/*
 * Answers the account server's usage endpoints from one in-memory record, which a test can patch
 * through seed. The history is computed anew for each request: the query is checked, the entries
 * are filtered by date and sorted, then the whole selection is summed while the listing alone is
 * cut to the limit. The other bodies are sent as stored. Bad input surfaces as
 * std::invalid_argument, from seed for a patch and from usage_history for a query; the history
 * handler turns the latter into a 400.
 */
#include "usage.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <stdexcept>

#include "standin.hpp"

namespace ovd::standin {
namespace {

[[noreturn]] void bad(const std::string& what) { throw std::invalid_argument(what); }

// Checks the shape alone: ten characters, dashes at positions 4 and 7, digits elsewhere; month and
// day ranges are not tested. The fixed width lets usage_history compare dates as plain text.
bool is_date(const std::string& s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (i != 4 && i != 7 && !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

// A missing key or a value of another type counts as 0, so an entry with only a timestamp still
// adds one request to the sums.
double number(const Json& record, const char* key) {
  const auto it = record.find(key);
  return it != record.end() && it->is_number() ? it->get<double>() : 0.0;
}

std::string text(const Json& record, const char* key) {
  const auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : "";
}

// The money and token sums the periods and the summary report.
struct Totals {
  double charge = 0, gross = 0, customer = 0, profit = 0, tokens_used = 0, tokens_saved = 0;
  long long requests = 0;
  void add(const Json& e) {
    charge += number(e, "customer_charge_usd");
    gross += number(e, "gross_savings_usd");
    customer += number(e, "customer_savings_usd");
    profit += number(e, "orvaco_profit_usd");
    tokens_used += number(e, "tokens_input_sent") + number(e, "tokens_output");
    tokens_saved += number(e, "tokens_input_saved");
    ++requests;
  }
};

Json default_formulas() {
  return {{"compression-ratio-default", 0.91},        {"tokens-per-kwh", 1000000},
          {"tokens-per-liter-water", 217000},         {"tokens-per-kg-co2", 1388889},
          {"tokens-per-tree-per-year", 30555555},     {"tokens-per-server-unit", 5000000000LL},
          {"servers-per-figure", 16},                 {"tokens-per-gpu-hour", 714286},
          {"datacenter-m2-per-kwh", 0.00000625}};
}

void history(Exchange& x, State& s) {
  if (!require_bearer(x, s.account)) return;
  try {
    x.json(200, usage_history(s.usage.entries, x.target.query));
  } catch (const std::invalid_argument& e) {
    x.json(400, {{"error", e.what()}});
  }
}

// A body of the usage record, or 404 when the test set it to null.
auto body_or_404(Json Usage::*member) {
  // The closure holds just the member pointer and reads the record at request time, so a later
  // seed shows in the next answer.
  return [member](Exchange& x, State& s) {
    if (!require_bearer(x, s.account)) return;
    const Json& body = s.usage.*member;
    if (body.is_null()) return x.json(404, {{"error", "not_found"}});
    x.json(200, body);
  };
}

void formulas(Exchange& x, State& s) {
  const auto& etag = s.usage.formulas_etag;
  // Set before the comparison so that the 304 carries the tag as well as the 200.
  x.res.set_header("ETag", etag);
  if (if_none_match(x.req, etag)) {
    x.res.status = 304;
    return;
  }
  x.json(200, {{"formulas", s.usage.formulas}});
}

}  // namespace

// key_summary is not initialised here, so it stays null. The employees differ in shape: only the
// first has a role, and the third uses full_name and is_active. The quotes inside formulas_etag
// are part of the value, as HTTP entity tags are quoted.
Usage::Usage()
    : plan({{"plan_code", "team"},
            {"plan_name", "Team"},
            {"employee_count", 3},
            {"company_name", "Analytical Engines AS"}}),
      employees({{"employees",
                  Json::array({{{"name", "Ada Lovelace"},
                                {"email", "ada.lovelace@example.com"},
                                {"role", "Owner"},
                                {"active", true}},
                               {{"name", "Charles Babbage"}, {"email", "charles.babbage@example.com"}, {"active", true}},
                               {{"full_name", "Mary Somerville"},
                                {"email", "mary.somerville@example.com"},
                                {"is_active", false}}})}}),
      formulas(default_formulas()),
      formulas_etag("\"formulas-v1\"") {}

Json Usage::snapshot() const {
  return {{"entries", entries},       {"plan", plan},         {"employees", employees},
          {"key_summary", key_summary}, {"formulas", formulas}, {"formulas_etag", formulas_etag}};
}

// Goes over the patch twice, first checking every member and then assigning, so a refused patch
// leaves the record as it was. A named member is replaced whole: new entries do not join the old
// ones, and a formulas object drops the keys it omits. The tag does not follow the formulas, so a
// patch that changes them needs a new formulas_etag too, or clients sending the old tag still get
// 304.
void Usage::seed(const Json& patch) {
  if (!patch.is_object()) bad("the usage patch must be an object");
  for (const auto& [name, v] : patch.items()) {
    if (name == "entries") {
      if (!v.is_array()) bad("entries must be a list");
      // The order of these tests matters: a missing timestamp reads as null and fails is_string,
      // so the const lookup e["timestamp"] runs only when the key exists.
      for (const auto& e : v)
        if (!e.is_object() || !e.value("timestamp", Json()).is_string() || e["timestamp"].get<std::string>().size() < 10 ||
            !is_date(e["timestamp"].get<std::string>().substr(0, 10)))
          bad("each entry needs a timestamp text that starts with YYYY-MM-DD");
    } else if (name == "plan" || name == "key_summary") {
      if (!v.is_null() && !v.is_object()) bad(name + " must be an object or null");
    } else if (name == "formulas") {
      if (!v.is_object()) bad("formulas must be an object");
    } else if (name == "employees") {
      if (!v.is_null() && !v.is_object()) bad("employees must be the body ({\"employees\": […]}) or null");
    } else if (name == "formulas_etag") {
      if (!v.is_string() || v.get<std::string>().empty()) bad("formulas_etag must be a non-empty text");
    } else {
      bad("unknown usage member \"" + name + "\"");
    }
  }
  for (const auto& [name, v] : patch.items()) {
    if (name == "entries") entries = v;
    else if (name == "plan") plan = v;
    else if (name == "employees") employees = v;
    else if (name == "key_summary") key_summary = v;
    else if (name == "formulas") formulas = v;
    else if (name == "formulas_etag") formulas_etag = v.get<std::string>();
  }
}

Json usage_history(const Json& entries, const std::string& query) {
  httplib::Params q;
  httplib::detail::parse_query_text(query, q);
  auto param = [&](const char* name) {
    const auto it = q.find(name);
    return it == q.end() ? std::string() : it->second;
  };
  const std::string period = param("period").empty() ? "day" : param("period");
  if (period != "day" && period != "month") bad("period must be day or month");
  const std::string from = param("from"), to = param("to");
  if ((!from.empty() && !is_date(from)) || (!to.empty() && !is_date(to))) bad("from and to are YYYY-MM-DD");
  long long limit = 100;
  if (!param("limit").empty()) {
    // std::stoll stops at the first character it cannot use, so used must equal the full length:
    // 5x gives 5 with used 1 of 2. Text without a number and values out of range throw kinds of
    // std::logic_error. So does bad inside the try, whose exception is caught and thrown again
    // with the same text.
    try {
      std::size_t used = 0;
      limit = std::stoll(param("limit"), &used);
      if (used != param("limit").size() || limit < 0) bad("limit must be a whole number");
    } catch (const std::logic_error&) {
      bad("limit must be a whole number");
    }
  }

  std::vector<const Json*> within;
  for (const auto& e : entries) {
    const std::string day = text(e, "timestamp").substr(0, 10);
    if ((from.empty() || day >= from) && (to.empty() || day <= to)) within.push_back(&e);
  }
  // Newest first; ISO-8601 UTC texts sort as their moments do.
  std::stable_sort(within.begin(), within.end(),
                   [](const Json* a, const Json* b) { return text(*a, "timestamp") > text(*b, "timestamp"); });

  Totals all;
  // The map keeps its keys in text order, which for these dates is oldest first. A day or month
  // without entries gets no period.
  std::map<std::string, Totals> by_period;
  for (const Json* e : within) {
    const std::string day = text(*e, "timestamp").substr(0, 10);
    // A month keeps the first eight characters and takes 01 as its day: 2026-11-02 becomes
    // 2026-11-01.
    by_period[period == "day" ? day : day.substr(0, 8) + "01"].add(*e);
    all.add(*e);
  }
  Json periods = Json::array();
  for (const auto& [date, t] : by_period)
    periods.push_back({{"date", date},
                       {"customer_charge_usd", t.charge},
                       {"gross_savings_usd", t.gross},
                       {"customer_savings_usd", t.customer},
                       {"orvaco_profit_usd", t.profit},
                       {"request_count", t.requests},
                       {"tokens_used", t.tokens_used}});
  Json listed = Json::array();
  // The sums are complete by now, so limit=0 lists no entries but still reports full periods and
  // summary.
  for (std::size_t i = 0; i < within.size() && static_cast<long long>(i) < limit; ++i) listed.push_back(*within[i]);
  return {{"entries", listed},
          {"periods", periods},
          {"summary",
           {{"total_spent_usd", all.charge},
            {"total_savings_usd", all.gross},
            {"total_customer_savings_usd", all.customer},
            {"total_orvaco_profit_usd", all.profit},
            {"total_tokens_saved", all.tokens_saved},
            {"total_tokens_used", all.tokens_used},
            {"total_requests", all.requests}}}};
}

std::vector<Route> usage_routes() {
  return {
      {"GET", "account", "/api/usage/history", history},
      {"GET", "account", "/api/me/plan", body_or_404(&Usage::plan)},
      {"GET", "account", "/api/me/employees", body_or_404(&Usage::employees)},
      {"GET", "account", "/api/me/api-keys-summary", body_or_404(&Usage::key_summary)},
      {"GET", "account", "/api/green-ai/formulas", formulas},
  };
}

}  // namespace ovd::standin
