#include "webhost/core/sql_plugin.hpp"

#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <exception>
#include <future>
#include <limits>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "webhost/core/arg_error.hpp"
#include "webhost/core/json_text.hpp"
#include "webhost/core/main_thread.hpp"
#include "webhost/core/runtime.hpp"

namespace ovd::webhost {
namespace {

using nlohmann::json;

constexpr std::string_view kScheme = "sqlite:";
// 256 MiB: files up to that size are read wholly through the mapping.
constexpr const char* kMmapPragma = "PRAGMA mmap_size = 268435456";

struct CloseConnection {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, CloseConnection>;

struct FinalizeStatement {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

std::string not_loaded_text(const std::string& db) { return "database " + db + " is not loaded"; }

constexpr const char* kAttachRefusedText =
    "ATTACH and VACUUM INTO are not allowed: statements work on the loaded database only";

int refuse_attach(void*, int action, const char*, const char*, const char*, const char*) {
  return action == SQLITE_ATTACH ? SQLITE_DENY : SQLITE_OK;
}

// SQLite's message for a denied or impossible attach, made plain.
std::string statement_error(sqlite3* db) {
  const int code = sqlite3_errcode(db);
  const std::string_view message = sqlite3_errmsg(db);
  if (code == SQLITE_AUTH || message.starts_with("too many attached databases")) return kAttachRefusedText;
  return std::string(message);
}

// ---- arguments ---------------------------------------------------------------

// Moved out of the arguments (a query can be long, and the call owns them).
Result<std::string> text_arg(json& args, std::string_view cmd, std::string_view key) {
  auto it = args.find(key);
  if (it == args.end()) return arg_error(cmd, key, "missing required key " + std::string(key));
  if (!it->is_string()) return arg_error(cmd, key, "expected a string");
  return std::move(it->get_ref<std::string&>());
}

// Absent or null values mean no parameters. Moved out of the arguments,
// never copied: a copy recurses once per nesting level.
Result<json> values_arg(json& args, std::string_view cmd) {
  auto it = args.find("values");
  if (it == args.end() || it->is_null()) return json::array();
  if (!it->is_array()) return arg_error(cmd, "values", "expected an array");
  return std::move(*it);
}

// ---- binding -----------------------------------------------------------------

// N for a parameter named exactly "$N" (N >= 1, no leading zero), else 0.
std::size_t dollar_number(const char* name) {
  if (!name || name[0] != '$' || name[1] < '1' || name[1] > '9') return 0;
  std::string_view digits(name + 1);
  std::size_t n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || end != digits.data() + digits.size()) return 0;
  return n;
}

// The name of parameter index, for error texts.
std::string parameter_name(sqlite3_stmt* stmt, int index) {
  const char* raw = sqlite3_bind_parameter_name(stmt, index);
  return raw ? raw : "?" + std::to_string(index);
}

Result<void> bind_value(sqlite3* db, sqlite3_stmt* stmt, int index, const json& v) {
  const auto name = [&] { return parameter_name(stmt, index); };
  int rc = SQLITE_OK;
  switch (v.type()) {
    case json::value_t::null: rc = sqlite3_bind_null(stmt, index); break;
    case json::value_t::boolean: rc = sqlite3_bind_int(stmt, index, v.get<bool>() ? 1 : 0); break;
    case json::value_t::number_integer: rc = sqlite3_bind_int64(stmt, index, v.get<std::int64_t>()); break;
    case json::value_t::number_unsigned: {
      auto n = v.get<std::uint64_t>();
      if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return fail("cannot bind " + name() + ": integer " + std::to_string(n) + " is out of range for SQLite");
      rc = sqlite3_bind_int64(stmt, index, static_cast<std::int64_t>(n));
      break;
    }
    case json::value_t::number_float: rc = sqlite3_bind_double(stmt, index, v.get<double>()); break;
    case json::value_t::string: {
      const auto& s = v.get_ref<const std::string&>();
      rc = sqlite3_bind_text64(stmt, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    }
    case json::value_t::array: {
      std::string bytes;
      bytes.reserve(v.size());
      for (const auto& e : v) {
        if (!e.is_number_integer() || e.get<std::int64_t>() < 0 || e.get<std::int64_t>() > 255)
          return fail("cannot bind " + name() + ": an array value must hold bytes (integers 0 to 255)");
        bytes.push_back(static_cast<char>(e.get<std::int64_t>()));
      }
      // An empty array is an empty BLOB, not NULL (bind_blob with no data binds NULL).
      rc = bytes.empty() ? sqlite3_bind_zeroblob(stmt, index, 0)
                         : sqlite3_bind_blob64(stmt, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
      break;
    }
    default:
      return fail("cannot bind " + name() +
                  ": an object is not a SQL value (use a string, number, boolean, null or an array of bytes)");
  }
  if (rc != SQLITE_OK) return fail(sqlite3_errmsg(db));
  return {};
}

// Binds each parameter of stmt by its name: "$N" takes values[N-1].
Result<void> bind_parameters(sqlite3* db, sqlite3_stmt* stmt, const json& values) {
  const int count = sqlite3_bind_parameter_count(stmt);
  for (int i = 1; i <= count; ++i) {
    const std::size_t n = dollar_number(sqlite3_bind_parameter_name(stmt, i));
    if (n == 0) return fail("unsupported parameter " + parameter_name(stmt, i) + ": name parameters $1, $2, ...");
    if (n > values.size())
      return fail("no value for parameter " + parameter_name(stmt, i) + " (" + std::to_string(values.size()) +
                  " given)");
    if (auto r = bind_value(db, stmt, i, values[n - 1]); !r) return r;
  }
  return {};
}

// ---- results -----------------------------------------------------------------

void append_column(std::string& out, sqlite3_stmt* stmt, int col) {
  switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER: append_json_number(out, static_cast<std::int64_t>(sqlite3_column_int64(stmt, col))); break;
    case SQLITE_FLOAT: append_json_number(out, sqlite3_column_double(stmt, col)); break;
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
      append_json_string(out, std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, col))));
      break;
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, col));
      const int size = sqlite3_column_bytes(stmt, col);
      out += '[';
      for (int i = 0; i < size; ++i) {
        if (i) out += ',';
        append_json_number(out, std::int64_t{data[i]});
      }
      out += ']';
      break;
    }
    default: out += "null"; break;
  }
}

// The members' keys of a statement's rows, each as JSON text with its colon.
// Read at its first row: a statement that SQLite prepared again for a
// changed schema (SELECT * after ALTER TABLE) may have other columns than it
// had when it was first prepared.
std::vector<std::string> column_keys(sqlite3_stmt* stmt) {
  const int columns = sqlite3_column_count(stmt);
  std::vector<std::string> keys;
  keys.reserve(static_cast<std::size_t>(columns));
  for (int c = 0; c < columns; ++c) {
    const char* name = sqlite3_column_name(stmt, c);
    std::string key;
    append_json_string(key, name ? name : "");
    key += ':';
    keys.push_back(std::move(key));
  }
  return keys;
}

// ---- prepared statements ---------------------------------------------------

// The prepared statements of one connection, by their exact text, so that a
// statement the page sends again and again (every saveMessage is the same
// INSERT) is compiled once. Only a query of one statement is kept. The
// least recently used one goes first when the cache is full.
//
// A kept statement stays correct when the schema changes, by this process
// or another: sqlite3_step prepares it again (the v3 interface does), with
// the same bindings, and a statement that cannot be prepared any more fails
// there with the text a fresh prepare would give. Between uses a kept
// statement is reset and holds no bindings, so it keeps no read transaction
// open and no bound value alive.
class StatementCache {
 public:
  static constexpr std::size_t kCapacity = 64;
  // Longer statement texts are not kept: such statements are built for one
  // use (a bulk insert of many rows) and would only take memory.
  static constexpr std::size_t kMaxTextSize = 16 * 1024;

  // The kept statement of exactly this text, now the most recently used; it
  // stays owned by the cache. nullptr when there is none.
  sqlite3_stmt* find(std::string_view text) {
    auto it = index_.find(text);
    if (it == index_.end()) return nullptr;
    entries_.splice(entries_.begin(), entries_, it->second);
    return it->second->stmt.get();
  }

  // Takes stmt (prepared from exactly text) and returns it, still usable;
  // the least recently used statement is finalised when the cache is full.
  sqlite3_stmt* keep(std::string text, Statement stmt) {
    if (entries_.size() >= kCapacity) {
      index_.erase(entries_.back().text);
      entries_.pop_back();
    }
    entries_.push_front(Entry{std::move(text), std::move(stmt)});
    index_.emplace(entries_.front().text, entries_.begin());
    return entries_.front().stmt.get();
  }

  // Finalises the kept statement of this text (after it failed, so that the
  // next call starts from a fresh prepare).
  void drop(std::string_view text) {
    auto it = index_.find(text);
    if (it == index_.end()) return;
    auto entry = it->second;
    index_.erase(it);
    entries_.erase(entry);
  }

 private:
  struct Entry {
    std::string text;
    Statement stmt;
  };
  std::list<Entry> entries_;  // most recently used first
  // Keys view the texts of entries_, which never move.
  std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;
};

// Copies one database's write-ahead log into its file on a thread and a
// connection of its own. SQLite would do it on the writing connection, right
// after the commit that takes the log past 1,000 pages, and that checkpoint's
// two syncs (tens of milliseconds on an ordinary disk) would hold up the page
// call that made the commit and every call queued behind it. Here a commit
// that leaves kWakeFrames or more in the log only wakes this thread, whose
// checkpoint blocks nobody (PASSIVE). The log starts over only when it is
// wholly copied as a write begins, which writes that follow one another
// closely may never allow; from kRestartFrames on, the commit's own call
// therefore copies the rest and starts the log over (RESTART), so the log
// stays bounded as with SQLite's own.
class Checkpointer {
 public:
  static constexpr int kWakeFrames = 1000;  // SQLite's automatic threshold
  static constexpr int kRestartFrames = 4 * kWakeFrames;

  // Takes over the writer's checkpoints. nullptr when the file cannot be
  // opened a second time: the writer then keeps SQLite's own checkpoints.
  // The writer's thread; the checkpointer must go before the writer closes.
  static std::unique_ptr<Checkpointer> attach(const std::filesystem::path& file, sqlite3* writer) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    Connection connection(raw);
    if (rc != SQLITE_OK) return nullptr;
    sqlite3_busy_timeout(connection.get(), SqlPlugin::kBusyTimeoutMs);
    // A connection finds the log when it first reads the file; until then a
    // checkpoint on it does nothing.
    if (sqlite3_exec(connection.get(), "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr) != SQLITE_OK)
      return nullptr;
    std::unique_ptr<Checkpointer> self(new Checkpointer(std::move(connection), writer));
    // Replaces SQLite's automatic checkpoint on the writer.
    sqlite3_wal_hook(writer, &Checkpointer::on_commit, self.get());
    return self;
  }

  // The writer's thread. Gives the writer back SQLite's own checkpoints; the
  // pool then lets a checkpoint under way or queued finish, and joins.
  ~Checkpointer() { sqlite3_wal_autocheckpoint(writer_, kWakeFrames); }
  Checkpointer(const Checkpointer&) = delete;
  Checkpointer& operator=(const Checkpointer&) = delete;

 private:
  Checkpointer(Connection connection, sqlite3* writer) : connection_(std::move(connection)), writer_(writer) {}

  // The writer's thread, after each commit, with the frames now in the log.
  // One checkpoint at a time is queued; a commit during it queues the next.
  // From kRestartFrames on, the commits have come too closely for the log to
  // start over by itself: this commit's call then starts it over, as SQLite's
  // own checkpoint would (busy while the thread's checkpoint runs, and tried
  // again at the next commit).
  static int on_commit(void* self, sqlite3* db, const char* name, int frames) {
    auto* c = static_cast<Checkpointer*>(self);
    if (frames >= kRestartFrames) sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
    else if (frames >= kWakeFrames && !c->due_.exchange(true)) c->thread_.submit([c] { c->checkpoint(); });
    return SQLITE_OK;
  }

  // The checkpointer's thread. One that fails (the disk) or leaves frames
  // (a write began meanwhile) goes on after the next commit.
  void checkpoint() {
    due_ = false;
    sqlite3_wal_checkpoint_v2(connection_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
  }

  Connection connection_;
  sqlite3* writer_;
  std::atomic<bool> due_{false};
  ThreadPool thread_{1, 1};  // last, so it is joined while the connection is open
};

// An open database: its connection, the statements prepared on it and the
// thread that checkpoints its log.
struct Database {
  Connection connection;
  // Declared after the connection, so destroyed before it: every statement
  // is finalised, and the last checkpoint done, while it is still open.
  StatementCache statements;
  std::unique_ptr<Checkpointer> checkpointer;
};

// ---- running a query ---------------------------------------------------------

struct Outcome {
  std::int64_t rows_affected = 0;
  std::int64_t last_insert_id = 0;
};

// Whether text holds nothing but semicolons and the blanks of SQLite's
// tokenizer (what may follow the one statement of a query that the cache
// keeps). Not <cctype>: it follows the locale, and a vertical tab is no
// blank to SQLite.
bool only_separators(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; });
}

// Leaves a statement ready for its next use, whatever this use did: reset
// (which ends its read of the database) and without bindings (which frees
// the bound values).
class ResetAfterUse {
 public:
  explicit ResetAfterUse(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ResetAfterUse(const ResetAfterUse&) = delete;
  ResetAfterUse& operator=(const ResetAfterUse&) = delete;
  ~ResetAfterUse() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }

 private:
  sqlite3_stmt* stmt_;
};

// Steps a bound statement to its end. rows (may be null) receives the JSON
// text of each row, a comma before each but the query's first (first_row).
Result<void> step_to_end(sqlite3* db, sqlite3_stmt* stmt, std::string* rows, bool& first_row, Outcome& outcome) {
  std::vector<std::string> keys;
  const auto changes_before = sqlite3_total_changes64(db);
  for (;;) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return fail(statement_error(db));
    if (!rows) continue;
    if (keys.empty()) keys = column_keys(stmt);
    if (!first_row) *rows += ',';
    first_row = false;
    *rows += '{';
    for (std::size_t c = 0; c < keys.size(); ++c) {
      if (c) *rows += ',';
      *rows += keys[c];
      append_column(*rows, stmt, static_cast<int>(c));
    }
    *rows += '}';
  }
  // sqlite3_changes keeps the count of the last data change, also across
  // statements that change nothing (a PRAGMA, a CREATE): count it only when
  // this statement changed rows.
  if (sqlite3_total_changes64(db) != changes_before) outcome.rows_affected += sqlite3_changes64(db);
  return {};
}

// Runs every statement of query in order. rows (may be null) receives the
// JSON text of each row, comma-separated.
Result<Outcome> run_query(Database& database, const std::string& query, const json& values, std::string* rows) {
  sqlite3* const db = database.connection.get();
  const bool was_autocommit = sqlite3_get_autocommit(db) != 0;
  auto failed = [&](std::string text) -> Result<Outcome> {
    // A transaction that this call opened must not outlive it: the connection
    // is shared, and every later statement would run inside it.
    if (was_autocommit && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return fail(std::move(text));
  };

  if (query.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return fail("query too long");
  Outcome outcome;
  bool first_row = true;

  if (sqlite3_stmt* kept = database.statements.find(query)) {
    Result<void> bound, ran;
    {
      ResetAfterUse reset(kept);
      bound = bind_parameters(db, kept, values);
      if (bound) ran = step_to_end(db, kept, rows, first_row, outcome);
    }
    if (bound && ran) {
      outcome.last_insert_id = sqlite3_last_insert_rowid(db);
      return outcome;
    }
    database.statements.drop(query);
    if (bound) return failed(ran.error().text);
    // Nothing ran: the fresh prepare below gives the answer that a call
    // without the cache gives (its own error first, should the schema have
    // changed under the kept statement).
  }

  const char* tail = query.data();
  const char* const end = query.data() + query.size();
  while (tail < end) {
    const bool first_statement = tail == query.data();
    sqlite3_stmt* raw = nullptr;
    const char* next = nullptr;
    if (sqlite3_prepare_v3(db, tail, static_cast<int>(end - tail), first_statement ? SQLITE_PREPARE_PERSISTENT : 0,
                           &raw, &next) != SQLITE_OK)
      return failed(statement_error(db));
    Statement stmt(raw);
    tail = next && next > tail ? next : end;
    if (!stmt) continue;  // only whitespace or a comment

    sqlite3_stmt* use = stmt.get();
    const bool keep = first_statement && query.size() <= StatementCache::kMaxTextSize &&
                      only_separators(std::string_view(tail, static_cast<std::size_t>(end - tail)));
    if (keep) {
      use = database.statements.keep(query, std::move(stmt));
      tail = end;
    }
    Result<void> ran;
    {
      ResetAfterUse reset(use);
      ran = bind_parameters(db, use, values);
      if (ran) ran = step_to_end(db, use, rows, first_row, outcome);
    }
    if (!ran) {
      if (keep) database.statements.drop(query);
      return failed(ran.error().text);
    }
  }
  outcome.last_insert_id = sqlite3_last_insert_rowid(db);
  return outcome;
}

DatabaseProblem problem_of(int sqlite_code) {
  switch (sqlite_code & 0xFF) {  // the primary code of an extended one
    case SQLITE_NOTADB: return DatabaseProblem::kNotADatabase;
    case SQLITE_CORRUPT: return DatabaseProblem::kDamaged;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM: return DatabaseProblem::kNotWritable;
    default: return DatabaseProblem::kOther;
  }
}

// problem: set when the file cannot be opened, from SQLite's code.
Result<Connection> open_connection(const std::filesystem::path& file, DatabaseProblem& problem) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Connection db(raw);
  if (rc != SQLITE_OK) {
    std::string reason = db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc);
    problem = problem_of(db ? sqlite3_extended_errcode(db.get()) : rc);
    return fail("unable to open database " + file.string() + ": " + reason);
  }
  // The busy timeout first, so that switching to WAL waits for another
  // process that holds the file.
  sqlite3_busy_timeout(db.get(), SqlPlugin::kBusyTimeoutMs);
  // synchronous = NORMAL: under WAL a crash or power loss can undo only the
  // latest commits, never corrupt the file, and it halves the cost of the
  // page's many one-row writes (each statement is its own commit).
  // mmap_size: pages of the file are read from a mapping of it, not copied
  // in by one read call each; a scan of a large table (the page's totals
  // read every message) spends a fifth of its time on those calls otherwise.
  for (const char* pragma :
       {"PRAGMA foreign_keys = ON", "PRAGMA journal_mode = WAL", "PRAGMA synchronous = NORMAL", kMmapPragma}) {
    if (sqlite3_exec(db.get(), pragma, nullptr, nullptr, nullptr) != SQLITE_OK) {
      problem = problem_of(sqlite3_extended_errcode(db.get()));
      return fail("unable to prepare database " + file.string() + ": " + sqlite3_errmsg(db.get()));
    }
  }
  // ATTACH and VACUUM INTO (which attaches its target) would create database
  // files at any path the page names, past the preload rule: no database but
  // the connection's own can ever be attached.
  sqlite3_limit(db.get(), SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_set_authorizer(db.get(), refuse_attach, nullptr);
  return db;
}

}  // namespace

// A call's result on its way back to the main thread.
struct Handoff {
  enum Phase { kRunning, kDone, kLeft };
  // kRunning until the worker has the result (kDone) or the waiting main
  // thread has stopped waiting for it (kLeft), whichever comes first.
  std::atomic<int> phase{kRunning};
  std::optional<Result<std::string>> result;
  Responder responder;

  void answer() {
    if (*result) responder.resolve_json(std::move(**result));
    else responder.reject(std::move(*result).take_error().text);
  }
};

// Everything but the worker and `undelivered` is touched only by tasks on
// the worker.
struct SqlPlugin::State {
  std::filesystem::path folder;
  std::set<std::string, std::less<>> preloaded;
  std::map<std::string, Database, std::less<>> open;
  // Main thread only: calls made there whose answer has not reached their
  // responder yet. Only a call made while there are none may be answered at
  // once, ahead of the main loop, without passing an earlier answer. Shared
  // with the answers posted to the main loop, which may outlive the plug-in.
  std::shared_ptr<std::size_t> undelivered = std::make_shared<std::size_t>(0);
  // Last member, so it is destroyed first: queued statements finish while
  // the connections still exist. One thread keeps every call in order.
  ThreadPool worker{1, 1, kWorkerLinger};

  Result<std::filesystem::path> file_of(std::string_view connection_string) const {
    if (connection_string.substr(0, kScheme.size()) != kScheme || connection_string.size() == kScheme.size())
      return fail("invalid database " + std::string(connection_string) + ": expected sqlite:<file name>");
    return folder / std::string(connection_string.substr(kScheme.size()));
  }

  // failure, when given, learns which file could not be opened and why.
  Result<void> open_database(const std::string& db, PreloadFailure* failure = nullptr) {
    if (open.count(db)) return {};
    auto file = file_of(db);
    if (!file) return std::move(file).take_error();
    DatabaseProblem problem = DatabaseProblem::kOther;
    auto connection = open_connection(*file, problem);
    if (!connection) {
      if (failure) *failure = PreloadFailure{*file, problem, false};
      return std::move(connection).take_error();
    }
    auto checkpointer = Checkpointer::attach(*file, connection->get());
    open.emplace(db, Database{std::move(*connection), {}, std::move(checkpointer)});
    return {};
  }

  Database* database(const std::string& db) {
    auto it = open.find(db);
    return it == open.end() ? nullptr : &it->second;
  }

  // Runs fn(State&) on the worker and answers the call with its result. An
  // escaped exception becomes the call's error text. A call made on the main
  // thread is answered there, in the order of the calls: at once when it was
  // made with no answer on its way and the worker is done within
  // kAnswerWait, else through the main loop.
  template <typename Fn>
  static void run(const std::shared_ptr<State>& state, Call& call, Fn fn) {
    auto handoff = std::make_shared<Handoff>();
    handoff->responder = std::move(call.responder);
    State* self = state.get();
    std::shared_ptr<std::size_t> undelivered;
    bool may_wait = false;
    if (on_main_thread()) {
      undelivered = self->undelivered;
      may_wait = (*undelivered)++ == 0;
    }
    if (!may_wait) handoff->phase.store(Handoff::kLeft, std::memory_order_relaxed);
    self->worker.submit([self, handoff, undelivered, cmd = call.cmd, fn = std::move(fn)]() mutable {
      Result<std::string> result = fail(cmd + " failed");
      try {
        result = fn(*self);
      } catch (const std::exception& e) {
        result = fail(cmd + " failed: " + e.what());
      } catch (...) {
      }
      handoff->result = std::move(result);
      if (!undelivered) return handoff->answer();
      int running = Handoff::kRunning;
      if (handoff->phase.compare_exchange_strong(running, Handoff::kDone, std::memory_order_acq_rel)) return;
      post_to_main([undelivered = std::move(undelivered), handoff] { deliver(*undelivered, *handoff); });
    });
    if (!may_wait) return;
    yield_until([&] { return handoff->phase.load(std::memory_order_acquire) != Handoff::kRunning; }, kAnswerWait);
    int running = Handoff::kRunning;
    if (handoff->phase.compare_exchange_strong(running, Handoff::kLeft, std::memory_order_acq_rel)) return;
    deliver(*undelivered, *handoff);
  }

  // Main thread: gives a call made there its answer.
  static void deliver(std::size_t& undelivered, Handoff& handoff) {
    --undelivered;
    handoff.answer();
  }
};

SqlPlugin::SqlPlugin(std::filesystem::path folder) : state_(std::make_shared<State>()) {
  state_->folder = std::move(folder);
}

SqlPlugin::~SqlPlugin() {
  std::promise<void> done;
  State* self = state_.get();
  self->worker.submit([self, &done] {
    self->open.clear();
    self->preloaded.clear();
    done.set_value();
  });
  done.get_future().wait();
}

Result<void> SqlPlugin::preload(const std::vector<std::string>& connection_strings, PreloadFailure* failure) {
  std::error_code ec;
  std::filesystem::create_directories(state_->folder, ec);
  if (ec) {
    if (failure) *failure = PreloadFailure{state_->folder, DatabaseProblem::kNotWritable, true};
    return fail("unable to create the folder " + state_->folder.string() + ": " + ec.message());
  }
  std::promise<Result<void>> done;
  State* self = state_.get();
  self->worker.submit([self, &connection_strings, &done, failure] {
    for (const auto& db : connection_strings) {
      if (auto r = self->open_database(db, failure); !r) {
        done.set_value(std::move(r));
        return;
      }
      self->preloaded.insert(db);
    }
    done.set_value(Result<void>{});
  });
  return done.get_future().get();
}

void SqlPlugin::register_commands(Router& router) {
  auto state = state_;

  router.add("plugin:sql|load", [state](Call& call) {
    auto db = text_arg(call.args, call.cmd, "db");
    if (!db) return call.responder.reject(db.error().text);
    State::run(state, call, [db = std::move(*db)](State& s) -> Result<std::string> {
      if (!s.preloaded.count(db))
        return fail("database " + db + " is not preloaded: only preloaded databases can be loaded");
      if (auto r = s.open_database(db); !r) return std::move(r).take_error();
      return json(db).dump();
    });
  });

  auto add_query = [&router, state](const char* name, bool want_rows) {
    router.add(name, [state, want_rows](Call& call) {
      auto db = text_arg(call.args, call.cmd, "db");
      if (!db) return call.responder.reject(db.error().text);
      auto query = text_arg(call.args, call.cmd, "query");
      if (!query) return call.responder.reject(query.error().text);
      auto values = values_arg(call.args, call.cmd);
      if (!values) return call.responder.reject(values.error().text);
      State::run(state, call,
                 [db = std::move(*db), query = std::move(*query), values = std::move(*values),
                  want_rows](State& s) -> Result<std::string> {
                   Database* database = s.database(db);
                   if (!database) return fail(not_loaded_text(db));
                   std::string rows = "[";
                   auto outcome = run_query(*database, query, values, want_rows ? &rows : nullptr);
                   if (!outcome) return std::move(outcome).take_error();
                   if (want_rows) return std::move(rows += ']');
                   return "[" + std::to_string(outcome->rows_affected) + "," + std::to_string(outcome->last_insert_id) +
                          "]";
                 });
    });
  };
  add_query("plugin:sql|execute", false);
  add_query("plugin:sql|select", true);

  router.add("plugin:sql|close", [state](Call& call) {
    std::optional<std::string> db;
    if (auto it = call.args.find("db"); it != call.args.end() && !it->is_null()) {
      if (!it->is_string()) return call.responder.reject(arg_error(call.cmd, "db", "expected a string").text);
      db = it->get<std::string>();
    }
    State::run(state, call, [db = std::move(db)](State& s) -> Result<std::string> {
      if (!db) {
        s.open.clear();
        return std::string("true");
      }
      auto it = s.open.find(*db);
      if (it == s.open.end()) return fail(not_loaded_text(*db));
      s.open.erase(it);
      return std::string("true");
    });
  });
}

}  // namespace ovd::webhost
