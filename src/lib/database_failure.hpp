// What the user is told when the program's database cannot be opened at
// start: the program has no window yet and ends, so a message box is all
// the user sees of it.
//
// Pure but for stored_interface_language, which reads the file; any thread.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "webhost/core/sql_plugin.hpp"

namespace ovd {

// "nb" when the database file's settings name Norwegian Bokmål as the
// interface language, else "en" (also when the file cannot be read). The
// file is opened read-only and never created or changed; a malformed
// schema does not keep the setting from being read.
std::string stored_interface_language(const std::filesystem::path& db_file);

struct DatabaseFailureMessage {
  std::string title;    // the dialog's title
  std::string summary;  // what is wrong, in one sentence
  std::string details;  // the file, that it was left untouched, what the user can do, SQLite's reason
  std::string close;    // the label of the one button
};

// The message in language ("nb", else English). reason: the host's error
// text, shown as it is, after the translated lines.
DatabaseFailureMessage database_failure_message(const webhost::PreloadFailure& failure, std::string_view language,
                                                std::string_view reason);

}  // namespace ovd
