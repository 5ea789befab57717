// A database the program cannot open at start: what the SQL plug-in's
// preload says of it, which language the message is in, and the message.
// The file is never changed.
#include "lib/database_failure.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "temp_dir.hpp"
#include "webhost/core/sql_plugin.hpp"

namespace ovd {
namespace {

namespace fs = std::filesystem;
using webhost::DatabaseProblem;
using webhost::PreloadFailure;

// Makes real files that SQLite can or cannot open in a fresh temporary folder, then checks what
// the program reports about them and that it leaves them alone. The helpers build the files, this
// one by running SQL on a connection of its own; the tests note the folder's names and the file's
// bytes, call the code under test and compare again. SqlPlugin::preload fills a PreloadFailure,
// the type that database_failure_message turns into text. A failed assertion in this helper ends
// only the helper, not the test that called it.
void run_sql(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// A database whose settings name language, in the rollback-journal mode an
// older program or another tool may leave it in.
void healthy(const fs::path& file, const std::string& language) {
  // The language is pasted into the statement as it is, so it must not contain a single quote.
  run_sql(file, "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT);"
                "INSERT INTO settings VALUES ('theme', 'dark'), ('language', '" +
                    language + "');");
}

// The same with an entry of the schema that does not parse: every statement
// on it fails with "malformed database schema".
void malformed(const fs::path& file, const std::string& language) {
  // The settings have to go in first: once the broken entry is stored, a new connection can no
  // longer run statements on the file.
  healthy(file, language);
  // SQLite allows a direct insert into sqlite_master only while writable_schema is on, and the
  // setting belongs to one connection, so both statements go in the same call.
  run_sql(file, "PRAGMA writable_schema = ON;"
                "INSERT INTO sqlite_master VALUES ('table', 'broken', 'broken', 0, 'CREATE TABLE broken(');");
}

// The stream is a temporary, so the text is written out and the file closed before the function
// returns.
void not_a_database(const fs::path& file) { std::ofstream(file) << "my notes, not a database\n"; }

// Read in binary, so that two results are equal only if the files match byte for byte.
std::string bytes_of(const fs::path& file) {
  std::stringstream s;
  s << std::ifstream(file, std::ios::binary).rdbuf();
  return s.str();
}

// Looks at the folder's own entries only, not inside subfolders.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

TEST(DatabaseFailure, preload_names_the_file_and_its_problem_and_leaves_it_as_it_was) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    DatabaseProblem problem;
    const char* reason;
  };
  const Case cases[] = {
      {"a text file", not_a_database, DatabaseProblem::kNotADatabase, "file is not a database"},
      {"a malformed schema", [](const fs::path& f) { malformed(f, "nb"); }, DatabaseProblem::kDamaged,
       "malformed database schema (broken)"},
      {"a folder in its place", [](const fs::path& f) { fs::create_directory(f); }, DatabaseProblem::kNotWritable,
       "unable to open database file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has its own folder, so a file left by one cannot show up in the next one's list of
    // names.
    const testing::TempDir tmp((fs::temp_directory_path() / "ovd-dbfail-").string());
    const fs::path file = tmp.path() / "ovd.db";
    c.make(file);
    // One case puts a folder where the file should be; it has no bytes to compare, only its name.
    const std::string before = fs::is_regular_file(file) ? bytes_of(file) : "";
    {
      // The block destroys the plugin before the folder is looked at, so the checks below see what
      // is left after it has gone.
      webhost::SqlPlugin plugin(tmp.path());
      PreloadFailure failure;
      auto r = plugin.preload({"sqlite:ovd.db"}, &failure);
      ASSERT_FALSE(r.ok());
      // Searched for, not compared whole, since the message may have more text around the path and
      // the reason.
      EXPECT_NE(r.error().text.find(file.string() + ": " + c.reason), std::string::npos) << r.error().text;
      EXPECT_EQ(failure.file, file);
      EXPECT_EQ(failure.problem, c.problem);
      // False even when a folder sits in the file's place: the path that failed is still the
      // database's own.
      EXPECT_FALSE(failure.folder);
    }
    if (fs::is_regular_file(file)) {
      EXPECT_EQ(bytes_of(file), before);
    }
    EXPECT_EQ(names_in(tmp.path()), std::set<std::string>{"ovd.db"}) << "no journal, log or copy is left";
  }

  const testing::TempDir tmp((fs::temp_directory_path() / "ovd-dbfail-").string());
  std::ofstream(tmp.path() / "file") << "x";
  // A folder cannot be made beneath a regular file, whoever runs the test. Taking away write
  // permission would not stop root.
  webhost::SqlPlugin blocked(tmp.path() / "file" / "sub");
  PreloadFailure failure;
  ASSERT_FALSE(blocked.preload({"sqlite:ovd.db"}, &failure).ok());
  // Here the failure names the folder that could not be made, not ovd.db, and the folder flag says
  // so.
  EXPECT_EQ(failure.file, tmp.path() / "file" / "sub");
  EXPECT_EQ(failure.problem, DatabaseProblem::kNotWritable);
  EXPECT_TRUE(failure.folder);
}

TEST(DatabaseFailure, the_stored_language_is_read_where_it_can_be_and_is_english_otherwise) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* language;
  };
  // Only a stored language the program has is returned. "de", a database without settings, a text
  // file and a missing file all give "en", while "nb" is still found behind a schema that does not
  // parse.
  const Case cases[] = {
      {"Norwegian in a healthy file", [](const fs::path& f) { healthy(f, "nb"); }, "nb"},
      {"Norwegian past a malformed schema", [](const fs::path& f) { malformed(f, "nb"); }, "nb"},
      {"English", [](const fs::path& f) { healthy(f, "en"); }, "en"},
      {"a language the program does not have", [](const fs::path& f) { healthy(f, "de"); }, "en"},
      {"no settings", [](const fs::path& f) { run_sql(f, "CREATE TABLE t (x);"); }, "en"},
      {"not a database", not_a_database, "en"},
      {"no file", [](const fs::path&) {}, "en"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::TempDir tmp((fs::temp_directory_path() / "ovd-dblang-").string());
    const fs::path file = tmp.path() / "ovd.db";
    c.make(file);
    const std::set<std::string> before = names_in(tmp.path());
    // Guarded because one case makes no file. For that one the list of names is empty, and the
    // check after the call shows that looking for the language did not create a database.
    const std::string bytes = fs::exists(file) ? bytes_of(file) : "";
    EXPECT_EQ(stored_interface_language(file), c.language);
    EXPECT_EQ(names_in(tmp.path()), before);
    if (fs::exists(file)) {
      EXPECT_EQ(bytes_of(file), bytes);
    }
  }
}

TEST(DatabaseFailure, message_names_the_file_the_problem_and_that_it_was_untouched_in_both_languages) {
  const PreloadFailure damaged{"/home/u/.config/x/ovd.db", DatabaseProblem::kDamaged, false};
  // The reason is passed in ready-made and ends the details unchanged, in whatever language it was
  // written; only the text around it is translated.
  const auto en = database_failure_message(damaged, "en", "unable to prepare database …: malformed");
  EXPECT_EQ(en.title, "Orva Vendrel");
  EXPECT_EQ(en.summary, "Orva Vendrel cannot open its database: the file is damaged.");
  EXPECT_EQ(en.details,
            "File: /home/u/.config/x/ovd.db\n\nThe file was left untouched: it was not moved, repaired or deleted. "
            "To start afresh, move the file somewhere else yourself; Orva Vendrel then makes a new one.\n\n"
            "Reason: unable to prepare database …: malformed");
  EXPECT_EQ(en.close, "Close");
  const auto nb = database_failure_message(damaged, "nb", "r");
  EXPECT_EQ(nb.summary, "Orva Vendrel kan ikke åpne databasen sin: filen er skadet.");
  EXPECT_EQ(nb.details,
            "Fil: /home/u/.config/x/ovd.db\n\nFilen er ikke rørt: den er verken flyttet, reparert eller slettet. "
            "Vil du begynne på nytt, kan du selv flytte filen et annet sted; da lager Orva Vendrel en ny.\n\n"
            "Årsak: r");
  EXPECT_EQ(nb.close, "Lukk");

  // Each problem says what it is, differently, in each language.
  for (const char* language : {"en", "nb"}) {
    // A set keeps equal texts once, so four entries mean that no two problems share a summary in
    // that language.
    std::set<std::string> summaries;
    for (auto problem : {DatabaseProblem::kNotADatabase, DatabaseProblem::kDamaged, DatabaseProblem::kNotWritable,
                         DatabaseProblem::kOther})
      summaries.insert(database_failure_message({"/f", problem, false}, language, "r").summary);
    EXPECT_EQ(summaries.size(), 4u) << language;
  }
  const auto folder = database_failure_message({"/ro/x", DatabaseProblem::kNotWritable, true}, "en", "r");
  // The folder flag changes the label from "File:" to "Folder:". Searching backwards from position
  // 0 can match only at the very start, so this asks whether the details begin with that line.
  EXPECT_EQ(folder.details.rfind("Folder: /ro/x\n\n", 0), 0u) << folder.details;
  EXPECT_NE(folder.details.find("Check that you may write to the file and to its folder."), std::string::npos);
}

}  // namespace
}  // namespace ovd
