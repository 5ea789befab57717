#include "webhost/core/sql_plugin.hpp"

#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <exception>
#include <future>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

#include "webhost/core/arg_error.hpp"
#include "webhost/core/json_text.hpp"
#include "webhost/core/runtime.hpp"

namespace ovd::webhost {
namespace {

using nlohmann::json;

constexpr std::string_view kScheme = "sqlite:";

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

Result<std::string> text_arg(const json& args, std::string_view cmd, std::string_view key) {
  auto it = args.find(key);
  if (it == args.end()) return arg_error(cmd, key, "missing required key " + std::string(key));
  if (!it->is_string()) return arg_error(cmd, key, "expected a string");
  return it->get<std::string>();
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

Result<void> bind_value(sqlite3* db, sqlite3_stmt* stmt, int index, const std::string& name, const json& v) {
  int rc = SQLITE_OK;
  switch (v.type()) {
    case json::value_t::null: rc = sqlite3_bind_null(stmt, index); break;
    case json::value_t::boolean: rc = sqlite3_bind_int(stmt, index, v.get<bool>() ? 1 : 0); break;
    case json::value_t::number_integer: rc = sqlite3_bind_int64(stmt, index, v.get<std::int64_t>()); break;
    case json::value_t::number_unsigned: {
      auto n = v.get<std::uint64_t>();
      if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return fail("cannot bind " + name + ": integer " + std::to_string(n) + " is out of range for SQLite");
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
          return fail("cannot bind " + name + ": an array value must hold bytes (integers 0 to 255)");
        bytes.push_back(static_cast<char>(e.get<std::int64_t>()));
      }
      // An empty array is an empty BLOB, not NULL (bind_blob with no data binds NULL).
      rc = bytes.empty() ? sqlite3_bind_zeroblob(stmt, index, 0)
                         : sqlite3_bind_blob64(stmt, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
      break;
    }
    default:
      return fail("cannot bind " + name +
                  ": an object is not a SQL value (use a string, number, boolean, null or an array of bytes)");
  }
  if (rc != SQLITE_OK) return fail(sqlite3_errmsg(db));
  return {};
}

// Binds each parameter of stmt by its name: "$N" takes values[N-1].
Result<void> bind_parameters(sqlite3* db, sqlite3_stmt* stmt, const json& values) {
  const int count = sqlite3_bind_parameter_count(stmt);
  for (int i = 1; i <= count; ++i) {
    const char* raw = sqlite3_bind_parameter_name(stmt, i);
    const std::string name = raw ? raw : "?" + std::to_string(i);
    const std::size_t n = dollar_number(raw);
    if (n == 0) return fail("unsupported parameter " + name + ": name parameters $1, $2, ...");
    if (n > values.size())
      return fail("no value for parameter " + name + " (" + std::to_string(values.size()) + " given)");
    if (auto r = bind_value(db, stmt, i, name, values[n - 1]); !r) return r;
  }
  return {};
}

// ---- results -----------------------------------------------------------------

void append_json_string(std::string& out, std::string_view s) {
  // Most column text is plain ASCII that needs no escaping: copied as it is.
  // Everything else goes through the JSON library (escapes, UTF-8 checks).
  const bool plain = std::all_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 && u < 0x80 && c != '"' && c != '\\';
  });
  if (!plain) {
    out += dump_json(json(s));
    return;
  }
  out += '"';
  out += s;
  out += '"';
}

void append_column(std::string& out, sqlite3_stmt* stmt, int col) {
  switch (sqlite3_column_type(stmt, col)) {
    case SQLITE_INTEGER: out += std::to_string(sqlite3_column_int64(stmt, col)); break;
    case SQLITE_FLOAT: out += json(sqlite3_column_double(stmt, col)).dump(); break;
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
        out += std::to_string(data[i]);
      }
      out += ']';
      break;
    }
    default: out += "null"; break;
  }
}

// ---- running a query ---------------------------------------------------------

struct Outcome {
  std::int64_t rows_affected = 0;
  std::int64_t last_insert_id = 0;
};

// Runs every statement of query in order. rows (may be null) receives the
// JSON text of each row, comma-separated.
Result<Outcome> run_query(sqlite3* db, const std::string& query, const json& values, std::string* rows) {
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
  const char* tail = query.data();
  const char* const end = query.data() + query.size();
  while (tail < end) {
    sqlite3_stmt* raw = nullptr;
    const char* next = nullptr;
    if (sqlite3_prepare_v3(db, tail, static_cast<int>(end - tail), 0, &raw, &next) != SQLITE_OK)
      return failed(statement_error(db));
    Statement stmt(raw);
    tail = next && next > tail ? next : end;
    if (!stmt) continue;  // only whitespace or a comment

    if (auto r = bind_parameters(db, stmt.get(), values); !r) return failed(r.error().text);

    std::vector<std::string> names;
    if (rows) {
      const int columns = sqlite3_column_count(stmt.get());
      names.reserve(static_cast<std::size_t>(columns));
      for (int c = 0; c < columns; ++c) {
        const char* name = sqlite3_column_name(stmt.get(), c);
        std::string key;
        append_json_string(key, name ? name : "");
        key += ':';
        names.push_back(std::move(key));
      }
    }

    const auto changes_before = sqlite3_total_changes64(db);
    for (;;) {
      const int rc = sqlite3_step(stmt.get());
      if (rc == SQLITE_DONE) break;
      if (rc != SQLITE_ROW) return failed(statement_error(db));
      if (!rows) continue;
      if (!first_row) *rows += ',';
      first_row = false;
      *rows += '{';
      for (std::size_t c = 0; c < names.size(); ++c) {
        if (c) *rows += ',';
        *rows += names[c];
        append_column(*rows, stmt.get(), static_cast<int>(c));
      }
      *rows += '}';
    }
    // sqlite3_changes keeps the count of the last data change, also across
    // statements that change nothing (a PRAGMA, a CREATE): count it only when
    // this statement changed rows.
    if (sqlite3_total_changes64(db) != changes_before) outcome.rows_affected += sqlite3_changes64(db);
  }
  outcome.last_insert_id = sqlite3_last_insert_rowid(db);
  return outcome;
}

Result<Connection> open_connection(const std::filesystem::path& file) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Connection db(raw);
  if (rc != SQLITE_OK) {
    std::string reason = db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc);
    return fail("unable to open database " + file.string() + ": " + reason);
  }
  // The busy timeout first, so that switching to WAL waits for another
  // process that holds the file.
  sqlite3_busy_timeout(db.get(), SqlPlugin::kBusyTimeoutMs);
  // synchronous = NORMAL: under WAL a crash or power loss can undo only the
  // latest commits, never corrupt the file, and it halves the cost of the
  // page's many one-row writes (each statement is its own commit).
  for (const char* pragma : {"PRAGMA foreign_keys = ON", "PRAGMA journal_mode = WAL", "PRAGMA synchronous = NORMAL"}) {
    if (sqlite3_exec(db.get(), pragma, nullptr, nullptr, nullptr) != SQLITE_OK)
      return fail("unable to prepare database " + file.string() + ": " + sqlite3_errmsg(db.get()));
  }
  // ATTACH and VACUUM INTO (which attaches its target) would create database
  // files at any path the page names, past the preload rule: no database but
  // the connection's own can ever be attached.
  sqlite3_limit(db.get(), SQLITE_LIMIT_ATTACHED, 0);
  sqlite3_set_authorizer(db.get(), refuse_attach, nullptr);
  return db;
}

}  // namespace

// Everything but the worker is touched only by tasks on the worker.
struct SqlPlugin::State {
  std::filesystem::path folder;
  std::set<std::string, std::less<>> preloaded;
  std::map<std::string, Connection, std::less<>> open;
  // Last member, so it is destroyed first: queued statements finish while
  // the connections still exist. One thread keeps every call in order.
  ThreadPool worker{1, 1};

  Result<std::filesystem::path> file_of(std::string_view connection_string) const {
    if (connection_string.substr(0, kScheme.size()) != kScheme || connection_string.size() == kScheme.size())
      return fail("invalid database " + std::string(connection_string) + ": expected sqlite:<file name>");
    return folder / std::string(connection_string.substr(kScheme.size()));
  }

  Result<void> open_database(const std::string& db) {
    if (open.count(db)) return {};
    auto file = file_of(db);
    if (!file) return std::move(file).take_error();
    auto connection = open_connection(*file);
    if (!connection) return std::move(connection).take_error();
    open.emplace(db, std::move(*connection));
    return {};
  }

  sqlite3* connection(const std::string& db) const {
    auto it = open.find(db);
    return it == open.end() ? nullptr : it->second.get();
  }

  // Runs fn(State&) on the worker and answers the call with its result. An
  // escaped exception becomes the call's error text.
  template <typename Fn>
  static void run(const std::shared_ptr<State>& state, Call& call, Fn fn) {
    auto responder = std::make_shared<Responder>(std::move(call.responder));
    State* self = state.get();
    self->worker.submit([self, responder, cmd = call.cmd, fn = std::move(fn)]() mutable {
      Result<std::string> result = fail(cmd + " failed");
      try {
        result = fn(*self);
      } catch (const std::exception& e) {
        result = fail(cmd + " failed: " + e.what());
      } catch (...) {
      }
      if (result) responder->resolve_json(std::move(*result));
      else responder->reject(std::move(result).take_error().text);
    });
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

Result<void> SqlPlugin::preload(const std::vector<std::string>& connection_strings) {
  std::error_code ec;
  std::filesystem::create_directories(state_->folder, ec);
  if (ec) return fail("unable to create the folder " + state_->folder.string() + ": " + ec.message());
  std::promise<Result<void>> done;
  State* self = state_.get();
  self->worker.submit([self, &connection_strings, &done] {
    for (const auto& db : connection_strings) {
      if (auto r = self->open_database(db); !r) {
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
                   sqlite3* conn = s.connection(db);
                   if (!conn) return fail(not_loaded_text(db));
                   std::string rows;
                   auto outcome = run_query(conn, query, values, want_rows ? &rows : nullptr);
                   if (!outcome) return std::move(outcome).take_error();
                   if (want_rows) return "[" + rows + "]";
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
