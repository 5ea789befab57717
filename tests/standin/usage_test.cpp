// The stand-in's usage history: which entries a query selects, how they are
// grouped into periods and summed, and the seeding rules of its record.
#include <gtest/gtest.h>

#include "usage.hpp"

namespace ovd::standin {
namespace {

Json entry(const std::string& timestamp, double charge, double gross, int sent, int out, int saved) {
  return {{"timestamp", timestamp},        {"model", "gpt-4o"},          {"customer_charge_usd", charge},
          {"gross_savings_usd", gross},    {"customer_savings_usd", gross * 0.6},
          {"orvaco_profit_usd", gross * 0.4}, {"tokens_input_sent", sent}, {"tokens_output", out},
          {"tokens_input_saved", saved}};
}

// The list is not in time order, so the order of the results comes from the sort. The first entry
// is one second before 1 November in UTC but already on that day in Oslo, an hour ahead.
const Json kEntries = Json::array({
    entry("2026-10-31T23:59:59Z", 0.5, 1.0, 100, 10, 400),
    entry("2026-11-02T08:00:00Z", 0.25, 0.5, 200, 20, 800),
    entry("2026-11-01T09:30:00Z", 0.125, 0.25, 300, 30, 1200),
    entry("2026-11-02T07:00:00Z", 0.0, 0.0, 400, 40, 0),
});

TEST(StandinUsageHistory, selects_by_inclusive_utc_dates_lists_newest_first_and_limits_the_entries_only) {
  // Were tz applied, the October entry would fall within the dates and the summary would count
  // four requests instead of three.
  const Json h = usage_history(kEntries, "period=day&from=2026-11-01&to=2026-11-02&limit=2&tz=Europe%2FOslo");
  ASSERT_EQ(h["entries"].size(), 2u);
  EXPECT_EQ(h["entries"][0]["timestamp"], "2026-11-02T08:00:00Z");
  EXPECT_EQ(h["entries"][1]["timestamp"], "2026-11-02T07:00:00Z");
  // Periods and summary cover all three requests within the dates, not only the listed two.
  ASSERT_EQ(h["periods"].size(), 2u);
  EXPECT_EQ(h["periods"][0]["date"], "2026-11-01");
  EXPECT_EQ(h["periods"][0]["request_count"], 1);
  EXPECT_EQ(h["periods"][1]["date"], "2026-11-02");
  EXPECT_EQ(h["periods"][1]["request_count"], 2);
  // Both requests of 2 November, sent plus output: 200 + 20 + 400 + 40.
  EXPECT_DOUBLE_EQ(h["periods"][1]["tokens_used"].get<double>(), 660);
  const Json& s = h["summary"];
  EXPECT_EQ(s["total_requests"], 3);
  EXPECT_DOUBLE_EQ(s["total_spent_usd"].get<double>(), 0.375);
  EXPECT_DOUBLE_EQ(s["total_savings_usd"].get<double>(), 0.75);
  // Each customer share is 0.6 of its gross, so the sum is 0.6 * 0.75; adding rounded doubles need
  // not be exact, hence the tolerant comparison.
  EXPECT_DOUBLE_EQ(s["total_customer_savings_usd"].get<double>(), 0.45);
  EXPECT_DOUBLE_EQ(s["total_tokens_saved"].get<double>(), 2000);
  // The three requests add 220 + 330 + 440; saved tokens are not part of it.
  EXPECT_DOUBLE_EQ(s["total_tokens_used"].get<double>(), 990);
}

TEST(StandinUsageHistory, months_are_dated_by_their_first_day_and_open_bounds_take_everything) {
  // Without from, to and limit all four entries are selected, and the default limit of 100 lists
  // them all.
  const Json h = usage_history(kEntries, "period=month");
  ASSERT_EQ(h["periods"].size(), 2u);
  EXPECT_EQ(h["periods"][0]["date"], "2026-10-01");
  EXPECT_EQ(h["periods"][1]["date"], "2026-11-01");
  EXPECT_EQ(h["periods"][1]["request_count"], 3);
  EXPECT_EQ(h["entries"].size(), 4u);
  EXPECT_EQ(usage_history(Json::array(), "")["summary"]["total_requests"], 0);
}

TEST(StandinUsageHistory, refuses_a_bad_period_date_or_limit) {
  // from=2026-1-01 has nine characters instead of ten, -1 parses but is negative, and 5x parses
  // only in part.
  for (const char* query : {"period=week", "from=2026-1-01", "to=yesterday", "limit=ten", "limit=-1", "limit=5x"})
    EXPECT_THROW(usage_history(kEntries, query), std::invalid_argument) << query;
}

TEST(StandinUsageRecord, a_bad_patch_changes_nothing_and_null_bodies_are_kept) {
  Usage usage;
  EXPECT_TRUE(usage.key_summary.is_null());  // the summary endpoint is not deployed by default
  EXPECT_EQ(usage.formulas["servers-per-figure"], 16);
  // The null plan is acceptable by itself; the entry whose timestamp is no date gets the whole
  // patch refused, so plan keeps its default object.
  EXPECT_THROW(usage.seed({{"plan", nullptr}, {"entries", Json::array({{{"timestamp", "soon"}}})}}),
               std::invalid_argument);
  EXPECT_FALSE(usage.plan.is_null());
  EXPECT_THROW(usage.seed({{"tariff", 1}}), std::invalid_argument);
  // Null is a value to store here, not a request to keep or restore the default.
  usage.seed({{"plan", nullptr}, {"key_summary", {{"count", 4}}}, {"formulas_etag", "\"v2\""}});
  EXPECT_TRUE(usage.plan.is_null());
  EXPECT_EQ(usage.key_summary["count"], 4);
  EXPECT_EQ(usage.snapshot()["formulas_etag"], "\"v2\"");
}

}  // namespace
}  // namespace ovd::standin
