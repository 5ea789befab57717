// The SQL plug-in: the page's whole access to its SQLite databases.
//
// Commands (registered into a Router; arguments are one JSON object):
//   "plugin:sql|load"    {db}                 -> db, the connection string back
//   "plugin:sql|execute" {db, query, values}  -> [rowsAffected, lastInsertId]
//   "plugin:sql|select"  {db, query, values}  -> [{column: value, ...}, ...]
//   "plugin:sql|close"   {db?}                -> true (without db: every database)
//
// A connection string is "sqlite:" + a file name inside the plug-in's folder.
// Only the databases opened by preload() can be loaded; after a close, load
// opens the same file again. There is one connection per database, shared by
// every window, and every statement of every call runs on the plug-in's one
// worker thread in the order the calls arrived. Answers come back in the
// same order. A call made on the main thread while no earlier answer is on
// its way waits there for at most kAnswerWait, and a statement done by then
// is answered at once; else the answer follows through the main loop, so the
// main thread never waits longer for SQLite. (On a machine where waking a
// sleeping thread costs a tenth of a millisecond, that wake would otherwise
// be much of a quick statement's time; the worker likewise stays awake for a
// moment after each call.) Each connection enforces foreign keys, journals in WAL mode with
// synchronous = NORMAL, waits up to kBusyTimeoutMs for another process's lock
// and reads the file through a memory mapping. Its log is copied into the
// file (checkpointed) on a thread of its own, so a call waits for the syncs
// that this takes only when commits came too closely for that thread and the
// log has grown to 4,000 pages.
//
// A query of one statement is compiled once per connection and kept for the
// next call with exactly the same text (the 64 most recently used, up to
// 16 KiB of text each): a cheap repeat for the page, which sends the same
// statements with other values all the time. A kept statement answers as a
// fresh one would, also after the schema has changed (by this or another
// connection): it is compiled again for the new schema, and dropped after it
// fails.
//
// Queries: `query` may hold several statements separated by ";"; they run in
// order, each in its own autocommit step unless the query itself opens a
// transaction. The first failing statement ends the call with its error, and
// the statements before it stay done; a transaction that the failing call
// opened itself is rolled back, so the shared connection is never left inside
// it. `execute` accepts statements that return rows (such as
// "PRAGMA journal_mode = WAL") and discards the rows; rowsAffected is the sum
// over the statements, lastInsertId the connection's last inserted rowid.
// `select` returns the rows of every statement, in order.
//
// Parameters: a statement names its parameters $1, $2, ... and $N takes
// values[N-1], whatever the order or number of its appearances. Any other
// parameter form ("?", ":name", "$x") and a $N without a value are errors.
// Values bind by JSON type: string -> TEXT, integer -> INTEGER, float ->
// REAL, boolean -> INTEGER 0/1, null -> NULL, array of integers 0..255 ->
// BLOB; an object or any other array is refused.
//
// Results: columns in statement order keyed by name (or alias); INTEGER and
// REAL as numbers, TEXT as a string (invalid UTF-8 replaced by U+FFFD), BLOB
// as an array of byte values, NULL as null.
//
// No other database can be attached: ATTACH and VACUUM INTO (which attaches
// its target) fail with "ATTACH and VACUUM INTO are not allowed: statements
// work on the loaded database only" and create no file.
//
// Errors: SQLite's own message unchanged (for example
// "duplicate column name: auto_titled"), or one of the plug-in's texts for a
// bad argument, an unloaded database or an attach.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "webhost/core/router.hpp"

namespace ovd::webhost {

// Why a database file could not be opened, in the terms a message to the
// user needs.
enum class DatabaseProblem {
  kNotADatabase,  // the file holds something else
  kDamaged,       // the file or its schema is malformed
  kNotWritable,   // the file or its folder cannot be written, or the folder not made
  kOther,         // anything else: locked, an I/O error, out of memory
};

struct PreloadFailure {
  std::filesystem::path file;  // the database file, or the folder
  DatabaseProblem problem = DatabaseProblem::kOther;
  bool folder = false;  // the folder could not be made
};

class SqlPlugin {
 public:
  static constexpr int kBusyTimeoutMs = 10'000;
  // How long a call made on the main thread waits there for a quick answer,
  // and how long the worker stays awake for the next call.
  static constexpr std::chrono::microseconds kAnswerWait{400};
  static constexpr std::chrono::microseconds kWorkerLinger{600};

  // Main thread. folder: where the files of the connection strings live.
  explicit SqlPlugin(std::filesystem::path folder);
  // Main thread. Waits for the statements already queued, then closes every
  // connection.
  ~SqlPlugin();
  SqlPlugin(const SqlPlugin&) = delete;
  SqlPlugin& operator=(const SqlPlugin&) = delete;

  // Main thread, before the event loop runs. Creates the folder when missing,
  // then opens (creating when missing) every "sqlite:<file>" of the list and
  // waits until they are open. The first failure's text: the folder that
  // cannot be created, a connection string of another form, or SQLite's
  // reason why the file cannot be opened; for the folder or a file, failure
  // (when given) is set to it and the kind of problem. A file that cannot be
  // opened is left as it is: nothing is moved, repaired or deleted.
  Result<void> preload(const std::vector<std::string>& connection_strings, PreloadFailure* failure = nullptr);

  // Main thread. Adds the four commands. The handlers share the plug-in's
  // state, so the router may outlive this object; calls that arrive after it
  // is gone fail with the texts of an unknown database.
  void register_commands(Router& router);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace ovd::webhost
