// The dialog plug-in's arguments and answers, without a toolkit.
//
// "plugin:dialog|open" and "plugin:dialog|save" take {options: {title,
// defaultPath, filters: [{name, extensions}], multiple, directory}} (options
// and each member optional; multiple and directory only mean something to
// open). "plugin:dialog|message", "ask" and "confirm" take {message, title,
// kind: "info" | "warning" | "error", okLabel, cancelLabel}, message
// required. Absent or null optional members take their defaults; members
// nobody reads are ignored. Argument errors read
// "invalid args `<key>` for command `<cmd>`: <reason>".
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace ovd::webhost {

struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot; "*" matches every file
};

struct FileDialogRequest {
  std::string title;         // empty: the toolkit's own title
  std::string default_path;  // empty: none
  std::vector<DialogFilter> filters;
  bool multiple = false;
  bool directory = false;
};

enum class MessageKind { kInfo, kWarning, kError };

struct MessageRequest {
  std::string message;
  std::string title;  // empty: the parent window's title
  MessageKind kind = MessageKind::kInfo;
  std::string ok_label;      // empty: the dialog's own label
  std::string cancel_label;  // empty: the dialog's own label
};

// Pure. cmd is the full command name, used in the error texts.
Result<FileDialogRequest> read_file_dialog_request(std::string_view cmd, const nlohmann::json& args);
Result<MessageRequest> read_message_request(std::string_view cmd, const nlohmann::json& args);

// Pure. The JSON text of an open answer: null when paths is empty (the user
// cancelled), the one path when !multiple, else the array of paths. A path
// that is not valid UTF-8 cannot reach the page intact and fails with
// "the chosen path is not valid UTF-8".
Result<std::string> open_answer(const FileDialogRequest& request, const std::vector<std::string>& paths);
// Pure. The JSON text of a save answer: null when path is empty.
Result<std::string> save_answer(const std::string& path);

}  // namespace ovd::webhost
