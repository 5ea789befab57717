/*
 * Turns a database preload failure into translated dialog text, and separately picks the language
 * by reading one row of the same SQLite file. The two functions share no state: the code that
 * stored_interface_language returns is the kind of value database_failure_message takes as
 * language. SQLite errors during the lookup are not reported, they just end in "en". The two text
 * tables are constants, and the message holds its own copies of the strings.
 */
#include "lib/database_failure.hpp"

#include <sqlite3.h>

#include <memory>

namespace ovd {
namespace {

struct SqliteClose {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalize {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};

using webhost::DatabaseProblem;

// Both tables below fill these fields by position, and every field has the same type, so the
// compiler does not notice swapped lines. A new field needs a line at the same place in each
// table.
struct Texts {
  const char* title;
  const char* not_a_database;
  const char* damaged;
  const char* not_writable;
  const char* other;
  const char* file;
  const char* untouched;
  const char* start_afresh;
  const char* check_rights;
  const char* folder;
  const char* reason;
  const char* close;
};

constexpr Texts kEnglish{
    "Orva Vendrel",
    "Orva Vendrel cannot open its database: the file is not a database.",
    "Orva Vendrel cannot open its database: the file is damaged.",
    "Orva Vendrel cannot open its database: the file or its folder cannot be written to.",
    "Orva Vendrel cannot open its database.",
    "File: ",
    "The file was left untouched: it was not moved, repaired or deleted.",
    "To start afresh, move the file somewhere else yourself; Orva Vendrel then makes a new one.",
    "Check that you may write to the file and to its folder.",
    "Folder: ",
    "Reason: ",
    "Close",
};

constexpr Texts kNorwegian{
    "Orva Vendrel",
    "Orva Vendrel kan ikke åpne databasen sin: filen er ikke en database.",
    "Orva Vendrel kan ikke åpne databasen sin: filen er skadet.",
    "Orva Vendrel kan ikke åpne databasen sin: det går ikke an å skrive til filen eller mappen den ligger i.",
    "Orva Vendrel kan ikke åpne databasen sin.",
    "Fil: ",
    "Filen er ikke rørt: den er verken flyttet, reparert eller slettet.",
    "Vil du begynne på nytt, kan du selv flytte filen et annet sted; da lager Orva Vendrel en ny.",
    "Kontroller at du har lov til å skrive til filen og til mappen den ligger i.",
    "Mappe: ",
    "Årsak: ",
    "Lukk",
};

}  // namespace

std::string stored_interface_language(const std::filesystem::path& db_file) {
  sqlite3* raw = nullptr;
  // Read-only and never created: the file stays exactly as it is.
  const int rc = sqlite3_open_v2(db_file.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  // SQLite can hand back a connection even when opening fails, and that one must be closed too, so
  // raw gets its owner before rc is checked.
  std::unique_ptr<sqlite3, SqliteClose> db(raw);
  if (rc != SQLITE_OK) return "en";
  // A malformed entry elsewhere in the schema would fail every statement;
  // with this on, SQLite reads past it (on a read-only connection it can
  // change nothing).
  sqlite3_exec(db.get(), "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt_raw = nullptr;
  // Opening reads little of the file, so one that is not a database, or has no settings table, can
  // get this far and fail here.
  if (sqlite3_prepare_v2(db.get(), "SELECT value FROM settings WHERE key = 'language'", -1, &stmt_raw, nullptr) !=
      SQLITE_OK)
    return "en";
  // Declared after db and so destroyed before it: the statement is finalized while its connection
  // is still open.
  std::unique_ptr<sqlite3_stmt, StatementFinalize> stmt(stmt_raw);
  if (sqlite3_step(stmt.get()) != SQLITE_ROW) return "en";
  // The text belongs to the statement and is gone once that is finalized, so it is compared here
  // and not kept. An SQL NULL gives a null pointer.
  const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
  return value && std::string_view(value) == "nb" ? "nb" : "en";
}

DatabaseFailureMessage database_failure_message(const webhost::PreloadFailure& failure, std::string_view language,
                                                std::string_view reason) {
  const Texts& t = language == "nb" ? kNorwegian : kEnglish;
  DatabaseFailureMessage m;
  m.title = t.title;
  m.close = t.close;
  // Stays null for kOther, where the details then carry no advice.
  const char* hint = nullptr;
  switch (failure.problem) {
    case DatabaseProblem::kNotADatabase:
      m.summary = t.not_a_database;
      hint = t.start_afresh;
      break;
    case DatabaseProblem::kDamaged:
      m.summary = t.damaged;
      hint = t.start_afresh;
      break;
    case DatabaseProblem::kNotWritable:
      m.summary = t.not_writable;
      hint = t.check_rights;
      break;
    case DatabaseProblem::kOther: m.summary = t.other; break;
  }
  // With folder false and the file /d/x.db, kNotADatabase in English gives "File: /d/x.db", a
  // blank line, the untouched sentence with the start_afresh hint after it, a blank line, and
  // "Reason: " with the reason.
  m.details = std::string(failure.folder ? t.folder : t.file) + failure.file.string() + "\n\n" + t.untouched;
  if (hint) m.details += std::string(" ") + hint;
  m.details += "\n\n" + std::string(t.reason) + std::string(reason);
  return m;
}

}  // namespace ovd
