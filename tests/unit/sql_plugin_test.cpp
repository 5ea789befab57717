// The SQL plug-in through the router, as the page reaches it: answers come
// back through a sink that posts to the main thread, and the test iterates
// the default main context until they arrive.
#include "webhost/core/sql_plugin.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.hpp"
#include "webhost/core/main_thread.hpp"
#include "webhost/core/router.hpp"

namespace ovd::webhost {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

struct Answer {
  bool done = false;
  bool ok = false;
  std::string text;
  bool sink_on_main = true;
  int position = -1;  // among the answers given, from 0
};

// A private folder below the system's temporary folder.
testing::TempDir make_temp_dir() { return testing::TempDir((fs::temp_directory_path() / "ovd-sql-").string()); }

class SqlPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mark_main_thread();
    plugin_ = std::make_unique<SqlPlugin>(dir_ / "config");
    auto r = plugin_->preload({"sqlite:test.db"});
    ASSERT_TRUE(r.ok()) << r.error().text;
    Capability cap;
    for (const char* c : {"plugin:sql|load", "plugin:sql|execute", "plugin:sql|select", "plugin:sql|close"})
      cap.grant(c, {"main"});
    router_.set_capability(std::move(cap));
    plugin_->register_commands(router_);
  }
  void TearDown() override { plugin_.reset(); }

  // Routes a call without waiting for its answer.
  std::shared_ptr<Answer> send(const std::string& cmd, json args) {
    auto answer = std::make_shared<Answer>();
    Call call{cmd, std::move(args), Caller{1, "main", "ovd://localhost/", true},
              Responder([this, answer](bool ok, std::string text) {
                answer->sink_on_main = on_main_thread();
                answer->position = answered_++;
                post_to_main([answer, ok, text = std::move(text)] {
                  answer->ok = ok;
                  answer->text = text;
                  answer->done = true;
                });
              })};
    router_.route(std::move(call));
    return answer;
  }
  static void wait(const Answer& answer) {
    while (!answer.done) g_main_context_iteration(nullptr, TRUE);
  }
  Answer call(const std::string& cmd, json args) {
    auto answer = send(cmd, std::move(args));
    wait(*answer);
    return *answer;
  }
  Answer execute(const std::string& query, json values = json::array()) {
    return call("plugin:sql|execute", {{"db", "sqlite:test.db"}, {"query", query}, {"values", std::move(values)}});
  }
  std::shared_ptr<Answer> send_select(const std::string& query) {
    return send("plugin:sql|select", {{"db", "sqlite:test.db"}, {"query", query}, {"values", json::array()}});
  }
  // A query that keeps SQLite busy counting to n, answering [{"n":n}].
  static std::string counting_to(int n) {
    return "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " + std::to_string(n) +
           ") SELECT count(*) AS n FROM c";
  }
  Answer select(const std::string& query, json values = json::array()) {
    return call("plugin:sql|select", {{"db", "sqlite:test.db"}, {"query", query}, {"values", std::move(values)}});
  }
  // The answer's value text; fails the test on an error.
  std::string ok_text(const Answer& a) {
    EXPECT_TRUE(a.ok) << a.text;
    return a.text;
  }

  testing::TempDir tmp_ = make_temp_dir();
  const fs::path& dir_ = tmp_.path();
  std::unique_ptr<SqlPlugin> plugin_;
  Router router_{AppOrigin("ovd")};
  std::atomic<int> answered_{0};
};

TEST_F(SqlPluginTest, parameters_bind_by_their_dollar_number) {
  struct Case {
    const char* query;
    json values;
    const char* rows;
  };
  const Case cases[] = {
      {"SELECT $2 AS a, $1 AS b", {1, "x"}, R"([{"a":"x","b":1}])"},
      {"SELECT $1 AS a, $2 AS b, $1 AS c", {7, 8}, R"([{"a":7,"b":8,"c":7}])"},
      {"SELECT $3 AS c, $1 AS a", {1, 2, 3}, R"([{"c":3,"a":1}])"},
      {"SELECT $10 AS j", {0, 1, 2, 3, 4, 5, 6, 7, 8, "ten"}, R"([{"j":"ten"}])"},
      {"SELECT 1 AS n", {5}, R"([{"n":1}])"},  // an unused value is fine
  };
  for (const auto& c : cases) EXPECT_EQ(ok_text(select(c.query, c.values)), c.rows) << c.query;
}

TEST_F(SqlPluginTest, bad_parameters_and_values_are_refused_with_a_clear_text) {
  struct Case {
    const char* query;
    json values;
    const char* error_part;
  };
  const Case cases[] = {
      {"SELECT ?", {1}, "unsupported parameter ?1"},
      {"SELECT :a", {1}, "unsupported parameter :a"},
      {"SELECT $01", {1}, "unsupported parameter $01"},
      {"SELECT $x", {1}, "unsupported parameter $x"},
      {"SELECT $1, $2", {1}, "no value for parameter $2 (1 given)"},
      {"SELECT $1", {{{"k", 1}}}, "cannot bind $1: an object is not a SQL value"},
      {"SELECT $1", {{1, 256}}, "cannot bind $1: an array value must hold bytes"},
      {"SELECT $1", {{1, "a"}}, "cannot bind $1: an array value must hold bytes"},
      {"SELECT $1", {18446744073709551615ULL}, "cannot bind $1: integer 18446744073709551615 is out of range"},
  };
  for (const auto& c : cases) {
    auto a = select(c.query, c.values);
    EXPECT_FALSE(a.ok) << c.query;
    EXPECT_NE(a.text.find(c.error_part), std::string::npos) << c.query << " -> " << a.text;
  }
}

TEST_F(SqlPluginTest, values_round_trip_by_storage_class) {
  ok_text(execute("CREATE TABLE t (k INTEGER PRIMARY KEY, v)"));
  struct Case {
    json value;
    const char* type;
    const char* back;
  };
  const Case cases[] = {
      {42, "integer", "42"},
      {-7, "integer", "-7"},
      {9007199254740993LL, "integer", "9007199254740993"},
      {1.5, "real", "1.5"},
      {"h\u00e9llo \"q\"", "text", R"("héllo \"q\"")"},
      {"", "text", R"("")"},
      {true, "integer", "1"},
      {false, "integer", "0"},
      {nullptr, "null", "null"},
      {json::array({0, 255, 7}), "blob", "[0,255,7]"},
      {json::array(), "blob", "[]"},
  };
  int k = 0;
  for (const auto& c : cases) {
    ++k;
    ok_text(execute("INSERT INTO t (k, v) VALUES ($1, $2)", {k, c.value}));
    EXPECT_EQ(ok_text(select("SELECT typeof(v) AS type, v FROM t WHERE k = $1", {k})),
              std::string(R"([{"type":")") + c.type + R"(","v":)" + c.back + "}]")
        << c.value.dump();
  }
  // Text that is not UTF-8 still yields valid JSON.
  EXPECT_EQ(ok_text(select("SELECT CAST(X'41FF' AS TEXT) AS s")), "[{\"s\":\"A\xEF\xBF\xBD\"}]");
  EXPECT_EQ(ok_text(select("SELECT v FROM t WHERE k < 0")), "[]");
}

TEST_F(SqlPluginTest, sqlite_error_messages_pass_through_unchanged) {
  ok_text(execute("CREATE TABLE parent (id TEXT PRIMARY KEY)"));
  ok_text(execute("CREATE TABLE child (id TEXT, parent_id TEXT REFERENCES parent(id))"));
  struct Case {
    const char* query;
    const char* error;
  };
  const Case cases[] = {
      {"ALTER TABLE parent ADD COLUMN id TEXT", "duplicate column name: id"},
      {"SELEC 1", "near \"SELEC\": syntax error"},
      {"INSERT INTO missing VALUES (1)", "no such table: missing"},
      // Foreign keys are enforced without the page asking.
      {"INSERT INTO child VALUES ('c', 'nobody')", "FOREIGN KEY constraint failed"},
  };
  for (const auto& c : cases) {
    auto a = execute(c.query);
    EXPECT_FALSE(a.ok) << c.query;
    EXPECT_EQ(a.text, c.error);
  }
}

TEST_F(SqlPluginTest, calls_issued_back_to_back_run_and_are_answered_in_order_on_the_main_thread) {
  ok_text(execute("CREATE TABLE seq (n INTEGER)"));
  constexpr int kCount = 300;
  std::vector<std::shared_ptr<Answer>> inserts, counts;
  const int first = answered_;
  for (int i = 0; i < kCount; ++i) {
    inserts.push_back(send("plugin:sql|execute",
                           {{"db", "sqlite:test.db"}, {"query", "INSERT INTO seq (n) VALUES ($1)"}, {"values", {i}}}));
    counts.push_back(send_select("SELECT count(*) AS c FROM seq"));
  }
  for (int i = 0; i < kCount; ++i) {
    wait(*counts[i]);
    ASSERT_TRUE(inserts[i]->done && inserts[i]->ok) << inserts[i]->text;
    EXPECT_EQ(inserts[i]->text, "[1," + std::to_string(i + 1) + "]");
    EXPECT_EQ(counts[i]->text, "[{\"c\":" + std::to_string(i + 1) + "}]");
    EXPECT_EQ(inserts[i]->position, first + 2 * i);
    EXPECT_EQ(counts[i]->position, first + 2 * i + 1);
    EXPECT_TRUE(inserts[i]->sink_on_main && counts[i]->sink_on_main);
  }
  auto rows = json::parse(ok_text(select("SELECT n FROM seq ORDER BY rowid")));
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kCount));
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(rows[i]["n"], i);
}

TEST_F(SqlPluginTest, a_long_statement_leaves_the_main_loop_free_and_is_answered_before_the_calls_after_it) {
  // Counting to three million takes SQLite a good part of a second.
  auto slow = send_select(counting_to(3'000'000));
  bool loop_ran = false;
  bool loop_ran_before_answer = false;
  post_to_main([&] {
    loop_ran = true;
    loop_ran_before_answer = slow->position < 0;
  });
  auto quick = send_select("SELECT 1 AS one");
  wait(*quick);
  ASSERT_TRUE(slow->done);
  EXPECT_EQ(ok_text(*slow), R"([{"n":3000000}])");
  EXPECT_EQ(ok_text(*quick), R"([{"one":1}])");
  EXPECT_TRUE(loop_ran && loop_ran_before_answer) << "the main loop waited for the statement";
  EXPECT_LT(slow->position, quick->position);
  EXPECT_TRUE(slow->sink_on_main && quick->sink_on_main);
}

TEST_F(SqlPluginTest, an_answer_waiting_for_the_main_loop_is_not_passed_by_a_quick_call_after_it) {
  // The first statement outlasts the main thread's short wait, and its answer
  // is left to the main loop, which does not run while the thread sleeps; the
  // next statement is done at once, but must come second all the same.
  auto first = send_select(counting_to(200'000));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  auto second = send_select("SELECT 2 AS two");
  wait(*second);
  ASSERT_TRUE(first->done);
  EXPECT_EQ(ok_text(*first), R"([{"n":200000}])");
  EXPECT_EQ(ok_text(*second), R"([{"two":2}])");
  EXPECT_LT(first->position, second->position);
}

TEST_F(SqlPluginTest, every_connection_has_wal_foreign_keys_and_busy_timeout) {
  // The page sends these through execute; the ones that answer rows must not fail.
  for (const char* p : {"PRAGMA foreign_keys = ON", "PRAGMA journal_mode = WAL", "PRAGMA busy_timeout = 10000"})
    EXPECT_EQ(ok_text(execute(p)).substr(0, 3), "[0,") << p;
  EXPECT_EQ(ok_text(select("PRAGMA journal_mode")), R"([{"journal_mode":"wal"}])");
  EXPECT_EQ(ok_text(select("PRAGMA foreign_keys")), R"([{"foreign_keys":1}])");
  EXPECT_EQ(ok_text(select("PRAGMA busy_timeout")), R"([{"timeout":10000}])");
  EXPECT_EQ(ok_text(select("PRAGMA synchronous")), R"([{"synchronous":1}])");  // NORMAL
  EXPECT_EQ(ok_text(select("PRAGMA mmap_size")), R"([{"mmap_size":268435456}])");
}

// The log is copied into the file beside the calls, not inside the call whose
// commit passes the threshold. Broken, nothing would reach the file before a
// close, and a stream of commits would grow the log without end.
TEST_F(SqlPluginTest, the_log_reaches_the_file_while_open_and_stays_bounded_under_a_stream_of_commits) {
  ASSERT_EQ(ok_text(execute("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)")), "[0,0]");
  const auto file = dir_ / "config" / "test.db";
  const auto log = dir_ / "config" / "test.db-wal";
  // A row of 10,000 characters takes three or four pages of 4 KiB, so these
  // commits write about 20,000 pages of log: five times the bound below.
  constexpr int kRows = 6000;
  const std::string text(10000, 'x');
  for (int sent = 0; sent < kRows; sent += 200) {
    std::vector<std::shared_ptr<Answer>> answers;
    for (int i = 0; i < 200; ++i)
      answers.push_back(
          send("plugin:sql|execute",
               {{"db", "sqlite:test.db"}, {"query", "INSERT INTO t (v) VALUES ($1)"}, {"values", {text}}}));
    for (const auto& a : answers) {
      wait(*a);
      ASSERT_TRUE(a->ok) << a->text;
    }
  }
  EXPECT_EQ(ok_text(select("SELECT count(*) AS n FROM t")), R"([{"n":6000}])");
  // The log's file keeps its longest length: 4,000 pages, with room for what
  // is written while a checkpoint waits for its turn.
  EXPECT_LT(fs::file_size(log), 12000u * 4096) << "the log grew without a checkpoint starting it over";
  // All but the commits since the log was last started over are in the file:
  // those stay in the log until it holds 1,000 pages, as with SQLite's own
  // checkpoints, however the checkpoints and the commits happened to meet.
  const std::uintmax_t rows_bytes = std::uintmax_t{kRows} * text.size() - 1000u * 4096;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (fs::file_size(file) < rows_bytes && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(fs::file_size(file), rows_bytes) << "the rows did not reach the file while it was open";
}

// ATTACH and VACUUM INTO would create database files at any path the page
// names, past the preload rule.
TEST_F(SqlPluginTest, no_statement_creates_a_database_file_elsewhere) {
  const auto outside = dir_ / "outside";
  fs::create_directories(outside);
  const std::string refused = "ATTACH and VACUUM INTO are not allowed: statements work on the loaded database only";
  for (const std::string& query : {"ATTACH DATABASE '" + (outside / "a.db").string() + "' AS a",
                                   "VACUUM INTO '" + (outside / "v.db").string() + "'",
                                   "SELECT 1; ATTACH '" + (outside / "b.db").string() + "' AS b"}) {
    const auto answer = execute(query);
    EXPECT_FALSE(answer.ok) << query;
    EXPECT_EQ(answer.text, refused) << query;
  }
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_EQ(ok_text(select("SELECT 1 AS n")), R"([{"n":1}])");  // the connection goes on working
}

TEST_F(SqlPluginTest, execute_reports_rows_affected_and_last_insert_id) {
  EXPECT_EQ(ok_text(execute("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)")), "[0,0]");
  EXPECT_EQ(ok_text(execute("INSERT INTO t (v) VALUES ('a'), ('b'), ('c')")), "[3,3]");
  EXPECT_EQ(ok_text(execute("UPDATE t SET v = 'x' WHERE id >= $1", {2})), "[2,3]");
  // A statement that changes nothing reports 0, not the previous statement's count.
  EXPECT_EQ(ok_text(execute("CREATE INDEX i ON t (v)")), "[0,3]");
  EXPECT_EQ(ok_text(execute("UPDATE t SET v = 'y' WHERE id > 99")), "[0,3]");
  // Several statements in one query all run; the counts add up.
  EXPECT_EQ(ok_text(execute("INSERT INTO t (v) VALUES ($1); INSERT INTO t (v) VALUES ($2);\n-- done\n", {"d", "e"})),
            "[2,5]");
  EXPECT_EQ(ok_text(execute("DELETE FROM t")), "[5,5]");
  EXPECT_EQ(ok_text(select("SELECT 1 AS a; SELECT 2 AS b")), R"([{"a":1},{"b":2}])");
}

TEST_F(SqlPluginTest, a_failing_query_does_not_leave_its_transaction_open) {
  ok_text(execute("CREATE TABLE t (v INTEGER)"));
  auto a = execute("BEGIN; INSERT INTO t VALUES (1); INSERT INTO missing VALUES (1); COMMIT;");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.text, "no such table: missing");
  EXPECT_EQ(ok_text(select("SELECT count(*) AS c FROM t")), R"([{"c":0}])");
  // Statements before the failure in autocommit mode stay done.
  EXPECT_FALSE(execute("INSERT INTO t VALUES (2); INSERT INTO missing VALUES (1)").ok);
  EXPECT_EQ(ok_text(select("SELECT count(*) AS c FROM t")), R"([{"c":1}])");
  // A transaction the page opened in an earlier call is the page's to end.
  ok_text(execute("BEGIN"));
  EXPECT_FALSE(execute("INSERT INTO missing VALUES (1)").ok);
  ok_text(execute("INSERT INTO t VALUES (3)"));
  ok_text(execute("COMMIT"));
  EXPECT_EQ(ok_text(select("SELECT count(*) AS c FROM t")), R"([{"c":2}])");
}

TEST_F(SqlPluginTest, load_answers_only_for_preloaded_databases) {
  EXPECT_EQ(ok_text(call("plugin:sql|load", {{"db", "sqlite:test.db"}})), R"("sqlite:test.db")");
  for (const char* db : {"sqlite:other.db", "sqlite:./test.db", "test.db", "sqlite:"}) {
    auto a = call("plugin:sql|load", {{"db", db}});
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.text, std::string("database ") + db + " is not preloaded: only preloaded databases can be loaded");
  }
  EXPECT_FALSE(fs::exists(dir_ / "config" / "other.db"));
  auto a = call("plugin:sql|select", {{"db", "sqlite:other.db"}, {"query", "SELECT 1"}});
  EXPECT_EQ(a.text, "database sqlite:other.db is not loaded");
}

TEST_F(SqlPluginTest, close_ends_the_connection_and_load_reopens_it) {
  ok_text(execute("CREATE TABLE t (v TEXT)"));
  ok_text(execute("INSERT INTO t VALUES ('kept')"));
  EXPECT_EQ(ok_text(call("plugin:sql|close", {{"db", "sqlite:test.db"}})), "true");
  EXPECT_EQ(select("SELECT v FROM t").text, "database sqlite:test.db is not loaded");
  EXPECT_EQ(call("plugin:sql|close", {{"db", "sqlite:test.db"}}).text, "database sqlite:test.db is not loaded");
  EXPECT_EQ(ok_text(call("plugin:sql|load", {{"db", "sqlite:test.db"}})), R"("sqlite:test.db")");
  EXPECT_EQ(ok_text(select("SELECT v FROM t")), R"([{"v":"kept"}])");
  EXPECT_EQ(ok_text(call("plugin:sql|close", json::object())), "true");
  EXPECT_EQ(select("SELECT v FROM t").text, "database sqlite:test.db is not loaded");
}

TEST_F(SqlPluginTest, malformed_arguments_are_refused) {
  struct Case {
    const char* cmd;
    json args;
    const char* error;
  };
  const Case cases[] = {
      {"plugin:sql|load", json::object(), "invalid args `db` for command `plugin:sql|load`: missing required key db"},
      {"plugin:sql|execute",
       {{"db", "sqlite:test.db"}},
       "invalid args `query` for command `plugin:sql|execute`: missing required key query"},
      {"plugin:sql|select",
       {{"db", 1}, {"query", "SELECT 1"}},
       "invalid args `db` for command `plugin:sql|select`: expected a string"},
      {"plugin:sql|select",
       {{"db", "sqlite:test.db"}, {"query", "SELECT 1"}, {"values", {{"a", 1}}}},
       "invalid args `values` for command `plugin:sql|select`: expected an array"},
      {"plugin:sql|close", {{"db", 3}}, "invalid args `db` for command `plugin:sql|close`: expected a string"},
  };
  for (const auto& c : cases) {
    auto a = call(c.cmd, c.args);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.text, c.error);
  }
  // Absent or null values mean no parameters.
  EXPECT_EQ(ok_text(call("plugin:sql|select", {{"db", "sqlite:test.db"}, {"query", "SELECT 1 AS one"}})),
            R"([{"one":1}])");
  EXPECT_EQ(ok_text(select("SELECT 1 AS one", nullptr)), R"([{"one":1}])");
}

// ---- statements kept between calls -------------------------------------------

TEST_F(SqlPluginTest, a_repeated_statement_takes_each_calls_own_values) {
  ok_text(execute("CREATE TABLE t (k INTEGER PRIMARY KEY, a, b)"));
  const std::string insert = "INSERT INTO t (k, a, b) VALUES ($1, $2, $3)";
  const json rows[] = {{1, "one", 1.5}, {2, nullptr, "x"}, {3, json::array({1, 2}), nullptr}, {4, true, 7}};
  for (const auto& values : rows) EXPECT_EQ(ok_text(execute(insert, values)), "[1," + values[0].dump() + "]");
  const std::string read = "SELECT a, b FROM t WHERE k = $1";
  const char* expected[] = {R"([{"a":"one","b":1.5}])", R"([{"a":null,"b":"x"}])", R"([{"a":[1,2],"b":null}])",
                            R"([{"a":1,"b":7}])"};
  for (int round = 0; round < 2; ++round)
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(ok_text(select(read, {k})), expected[k - 1]) << k;
  // Values that do not bind fail the call and leave the statement usable.
  EXPECT_EQ(select(read, json::array()).text, "no value for parameter $1 (0 given)");
  EXPECT_EQ(ok_text(select(read, {1})), expected[0]);
}

TEST_F(SqlPluginTest, a_repeated_statement_follows_schema_changes) {
  ok_text(execute("CREATE TABLE t (a)"));
  ok_text(execute("INSERT INTO t VALUES (1)"));
  const std::string all = "SELECT * FROM t WHERE a = $1";
  const std::string count = "SELECT count(*) AS n FROM t";
  EXPECT_EQ(ok_text(select(all, {1})), R"([{"a":1}])");
  EXPECT_EQ(ok_text(select(count)), R"([{"n":1}])");
  ok_text(execute("ALTER TABLE t ADD COLUMN b DEFAULT 'new'"));
  EXPECT_EQ(ok_text(select(all, {1})), R"([{"a":1,"b":"new"}])");
  ok_text(execute("DROP TABLE t"));
  EXPECT_EQ(select(count).text, "no such table: t");
  // The error of a fresh prepare comes first, also when the values would not bind.
  EXPECT_EQ(select(all, json::array()).text, "no such table: t");
  ok_text(execute("CREATE TABLE t (a, c)"));
  ok_text(execute("INSERT INTO t VALUES (1, 'c')"));
  EXPECT_EQ(ok_text(select(all, {1})), R"([{"a":1,"c":"c"}])");
  EXPECT_EQ(ok_text(select(count)), R"([{"n":1}])");
}

TEST_F(SqlPluginTest, a_repeated_statement_reports_its_errors_each_time) {
  ok_text(execute("CREATE TABLE t (id TEXT PRIMARY KEY, n INTEGER NOT NULL)"));
  const std::string insert = "INSERT INTO t (id, n) VALUES ($1, $2)";
  ok_text(execute(insert, {"a", 1}));
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(execute(insert, {"a", 2}).text, "UNIQUE constraint failed: t.id");
    EXPECT_EQ(execute(insert, {"b", nullptr}).text, "NOT NULL constraint failed: t.n");
  }
  EXPECT_EQ(ok_text(execute(insert, {"b", 2})), "[1,2]");
  EXPECT_EQ(ok_text(select("SELECT id, n FROM t ORDER BY id")), R"([{"id":"a","n":1},{"id":"b","n":2}])");
}

TEST_F(SqlPluginTest, what_follows_a_kept_statement_is_run_unless_it_is_blank) {
  ok_text(execute("CREATE TABLE t (a)"));
  // Blanks and semicolons after the statement: kept and run as one.
  for (int row = 1; row <= 2; ++row)
    EXPECT_EQ(ok_text(execute("INSERT INTO t VALUES (1);\t\r\n\f ;")), "[1," + std::to_string(row) + "]");
  // A vertical tab is no blank to SQLite: it fails as it would without the cache.
  const std::string tail = "SELECT count(*) AS n FROM t;\v";
  for (int round = 0; round < 2; ++round) EXPECT_EQ(select(tail).text, "unrecognized token: \"\v\"");
}

TEST_F(SqlPluginTest, transactions_span_repeated_statements) {
  ok_text(execute("CREATE TABLE t (v INTEGER)"));
  const std::string insert = "INSERT INTO t (v) VALUES ($1)";
  const std::string count = "SELECT count(*) AS c FROM t";
  ok_text(execute("BEGIN"));
  ok_text(execute(insert, {1}));
  ok_text(execute(insert, {2}));
  EXPECT_EQ(ok_text(select(count)), R"([{"c":2}])");
  ok_text(execute("ROLLBACK"));
  EXPECT_EQ(ok_text(select(count)), R"([{"c":0}])");
  ok_text(execute("BEGIN"));
  ok_text(execute(insert, {3}));
  EXPECT_EQ(execute("BEGIN").text, "cannot start a transaction within a transaction");
  ok_text(execute("COMMIT"));
  EXPECT_EQ(ok_text(select(count)), R"([{"c":1}])");
  // A query that opens its own transaction and fails is rolled back, with a
  // kept statement inside it as with any other.
  EXPECT_FALSE(execute("BEGIN; INSERT INTO t (v) VALUES (4); INSERT INTO missing VALUES (1)").ok);
  ok_text(execute(insert, {5}));
  EXPECT_EQ(ok_text(select("SELECT v FROM t ORDER BY v")), R"([{"v":3},{"v":5}])");
}

TEST_F(SqlPluginTest, kept_statements_hold_no_read_of_the_file_between_calls) {
  ok_text(execute("CREATE TABLE t (v)"));
  for (int i = 0; i < 3; ++i) ok_text(execute("INSERT INTO t VALUES ($1)", {i}));
  EXPECT_EQ(ok_text(select("SELECT v FROM t ORDER BY v")), R"([{"v":0},{"v":1},{"v":2}])");
  // A read left open on the plug-in's connection would stop a full checkpoint.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "config" / "test.db").c_str(), &other), SQLITE_OK);
  sqlite3_stmt* checkpoint = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(other, "PRAGMA wal_checkpoint(TRUNCATE)", -1, &checkpoint, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(checkpoint), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(checkpoint, 0), 0) << "the checkpoint was blocked";
  sqlite3_finalize(checkpoint);
  sqlite3_close(other);
}

TEST_F(SqlPluginTest, many_distinct_statements_all_keep_working) {
  ok_text(execute("CREATE TABLE t (v)"));
  // More texts than the plug-in keeps, twice over: each answers right.
  for (int round = 0; round < 2; ++round)
    for (int i = 0; i < 150; ++i)
      ASSERT_EQ(ok_text(select("SELECT " + std::to_string(i) + " + $1 AS n", {round})),
                "[{\"n\":" + std::to_string(i + round) + "}]");
}

TEST(SqlPluginConnections, each_connection_runs_its_statements_on_its_own_file) {
  const testing::TempDir tmp = make_temp_dir();
  const fs::path folder = tmp.path() / "config";
  mark_main_thread();
  Capability cap;
  for (const char* c : {"plugin:sql|execute", "plugin:sql|select"}) cap.grant(c, {"main"});
  auto call = [](Router& router, const std::string& cmd, json args) {
    auto answer = std::make_shared<Answer>();
    router.route(Call{cmd, std::move(args), Caller{1, "main", "ovd://localhost/", true},
                      Responder([answer](bool ok, std::string text) {
                        post_to_main([answer, ok, text = std::move(text)] {
                          answer->ok = ok;
                          answer->text = text;
                          answer->done = true;
                        });
                      })});
    while (!answer->done) g_main_context_iteration(nullptr, TRUE);
    EXPECT_TRUE(answer->ok) << answer->text;
    return answer->text;
  };
  auto query = [](const char* db, const std::string& q, json values = json::array()) {
    return json{{"db", db}, {"query", q}, {"values", std::move(values)}};
  };

  // Two databases of one plug-in: the same texts, two files.
  auto one = std::make_unique<SqlPlugin>(folder);
  ASSERT_TRUE(one->preload({"sqlite:a.db", "sqlite:b.db"}).ok());
  Router first{AppOrigin("ovd")};
  first.set_capability(cap);
  one->register_commands(first);
  for (const char* db : {"sqlite:a.db", "sqlite:b.db"})
    call(first, "plugin:sql|execute", query(db, "CREATE TABLE t (v)"));
  call(first, "plugin:sql|execute", query("sqlite:a.db", "INSERT INTO t VALUES ($1)", {"in a"}));
  call(first, "plugin:sql|execute", query("sqlite:b.db", "INSERT INTO t VALUES ($1)", {"in b"}));
  EXPECT_EQ(call(first, "plugin:sql|select", query("sqlite:a.db", "SELECT * FROM t")), R"([{"v":"in a"}])");
  EXPECT_EQ(call(first, "plugin:sql|select", query("sqlite:b.db", "SELECT * FROM t")), R"([{"v":"in b"}])");

  // A second plug-in on the same file, as another process would be: its
  // schema change reaches the first one's kept statement.
  auto two = std::make_unique<SqlPlugin>(folder);
  ASSERT_TRUE(two->preload({"sqlite:a.db"}).ok());
  Router second{AppOrigin("ovd")};
  second.set_capability(cap);
  two->register_commands(second);
  call(second, "plugin:sql|execute", query("sqlite:a.db", "ALTER TABLE t ADD COLUMN w DEFAULT 2"));
  call(second, "plugin:sql|execute", query("sqlite:a.db", "INSERT INTO t VALUES ('by two', 3)"));
  EXPECT_EQ(call(first, "plugin:sql|select", query("sqlite:a.db", "SELECT * FROM t")),
            R"([{"v":"in a","w":2},{"v":"by two","w":3}])");
  two.reset();
  one.reset();
}

TEST(SqlPluginPreload, creates_the_folder_and_the_file) {
  const testing::TempDir tmp = make_temp_dir();
  const fs::path folder = tmp.path() / "a" / "b";
  {
    SqlPlugin plugin(folder);
    auto r = plugin.preload({"sqlite:ovd.db"});
    ASSERT_TRUE(r.ok()) << r.error().text;
    EXPECT_TRUE(fs::is_regular_file(folder / "ovd.db"));
  }
}

TEST(SqlPluginPreload, failures_name_their_cause) {
  const testing::TempDir tmp = make_temp_dir();
  const fs::path& dir = tmp.path();
  std::ofstream(dir / "file") << "x";
  {
    SqlPlugin blocked(dir / "file" / "sub");
    auto r = blocked.preload({"sqlite:ovd.db"});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text.rfind("unable to create the folder " + (dir / "file" / "sub").string() + ": ", 0), 0u)
        << r.error().text;
  }
  {
    SqlPlugin plugin(dir);
    auto r = plugin.preload({"mysql:ovd.db"});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text, "invalid database mysql:ovd.db: expected sqlite:<file name>");
  }
  {
    fs::create_directory(dir / "adir.db");
    SqlPlugin plugin(dir);
    auto r = plugin.preload({"sqlite:adir.db"});
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text.rfind("unable to ", 0), 0u) << r.error().text;
  }
}

}  // namespace
}  // namespace ovd::webhost
