/*
 * Converts the JSON arguments of dialog commands into typed requests, and chosen paths back into
 * JSON answer text. Both readers start from a default request and overwrite only what the
 * arguments supply. The first error ends the reading, so a caller gets a complete request or an
 * error, never a half-read one. Members that are not looked up are ignored.
 */
#include "webhost/core/dialog_request.hpp"

#include "webhost/core/arg_error.hpp"

namespace ovd::webhost {

using nlohmann::json;

namespace {

Error invalid(std::string_view cmd, std::string_view key, std::string_view reason) {
  return arg_error(cmd, key, reason);
}

// Reads an optional string member of object into out; absent or null keeps out.
Result<void> read_text(std::string_view cmd, const json& object, std::string_view key, std::string_view shown_key,
                       std::string& out) {
  // find gives end() on a value that is not an object, so no type check is needed before it.
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  if (!it->is_string()) return invalid(cmd, shown_key, "expected a string");
  out = it->get<std::string>();
  return {};
}

// key is what is looked up and shown_key what the error names: "multiple" is reported as
// "options.multiple".
Result<void> read_flag(std::string_view cmd, const json& object, std::string_view key, std::string_view shown_key,
                       bool& out) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  if (!it->is_boolean()) return invalid(cmd, shown_key, "expected a boolean");
  out = it->get<bool>();
  return {};
}

Result<std::vector<DialogFilter>> read_filters(std::string_view cmd, const json& options) {
  std::vector<DialogFilter> filters;
  const auto it = options.find("filters");
  if (it == options.end() || it->is_null()) return filters;
  constexpr std::string_view kKey = "options.filters";
  if (!it->is_array()) return invalid(cmd, kKey, "expected an array of {name, extensions}");
  for (const auto& f : *it) {
    if (!f.is_object()) return invalid(cmd, kKey, "expected an array of {name, extensions}");
    DialogFilter filter;
    if (auto r = read_text(cmd, f, "name", kKey, filter.name); !r) return std::move(r).take_error();
    const auto ext = f.find("extensions");
    // Unlike the name, the extensions may not be left out: absent or null is an error here, while
    // an empty array passes.
    if (ext == f.end() || !ext->is_array()) return invalid(cmd, kKey, "every filter needs an array of extensions");
    for (const auto& e : *ext) {
      if (!e.is_string()) return invalid(cmd, kKey, "extensions must be strings");
      auto text = e.get<std::string>();
      if (!text.empty() && text.front() == '.') text.erase(0, 1);  // ".pdf" means "pdf"
      // Only one leading dot is removed, so ".tar.gz" gives "tar.gz", while "." and "" come out
      // empty and are dropped; the filter itself stays even if no extension is left.
      if (!text.empty()) filter.extensions.push_back(std::move(text));
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

// Strict dump: a path with invalid UTF-8 is an error rather than a silently
// different path.
Result<std::string> dump_paths(const json& value) {
  try {
    // By default dump throws type_error on such bytes, and the catch turns that into an ordinary
    // failure.
    return value.dump();
  } catch (const json::type_error&) {
    return fail("the chosen path is not valid UTF-8");
  }
}

}  // namespace

Result<FileDialogRequest> read_file_dialog_request(std::string_view cmd, const json& args) {
  FileDialogRequest request;
  const auto it = args.find("options");
  if (it == args.end() || it->is_null()) return request;
  if (!it->is_object()) return invalid(cmd, "options", "expected an object");
  const auto& o = *it;
  if (auto r = read_text(cmd, o, "title", "options.title", request.title); !r) return std::move(r).take_error();
  if (auto r = read_text(cmd, o, "defaultPath", "options.defaultPath", request.default_path); !r)
    return std::move(r).take_error();
  if (auto r = read_flag(cmd, o, "multiple", "options.multiple", request.multiple); !r)
    return std::move(r).take_error();
  if (auto r = read_flag(cmd, o, "directory", "options.directory", request.directory); !r)
    return std::move(r).take_error();
  auto filters = read_filters(cmd, o);
  if (!filters) return std::move(filters).take_error();
  request.filters = std::move(*filters);
  return request;
}

Result<MessageRequest> read_message_request(std::string_view cmd, const json& args) {
  MessageRequest request;
  const auto it = args.find("message");
  if (it == args.end()) return invalid(cmd, "message", "command " + std::string(cmd) + " missing required key message");
  // Null is refused here too: unlike the title and the labels, the message has no default to fall
  // back on.
  if (!it->is_string()) return invalid(cmd, "message", "expected a string");
  request.message = it->get<std::string>();
  if (auto r = read_text(cmd, args, "title", "title", request.title); !r) return std::move(r).take_error();
  if (auto r = read_text(cmd, args, "okLabel", "okLabel", request.ok_label); !r) return std::move(r).take_error();
  if (auto r = read_text(cmd, args, "cancelLabel", "cancelLabel", request.cancel_label); !r)
    return std::move(r).take_error();
  // Held as text first, so that an absent, null or empty kind passes like "info" and leaves the
  // request's default kind in place.
  std::string kind;
  if (auto r = read_text(cmd, args, "kind", "kind", kind); !r) return std::move(r).take_error();
  if (kind == "warning") {
    request.kind = MessageKind::kWarning;
  } else if (kind == "error") {
    request.kind = MessageKind::kError;
  } else if (!kind.empty() && kind != "info") {
    return invalid(cmd, "kind", "expected \"info\", \"warning\" or \"error\"");
  }
  return request;
}

Result<std::string> open_answer(const FileDialogRequest& request, const std::vector<std::string>& paths) {
  if (paths.empty()) return std::string("null");
  // The shape follows the request, not the number of paths: with multiple set, one path still
  // gives a one-element array; without it, paths after the first are dropped.
  if (!request.multiple) return dump_paths(json(paths.front()));
  return dump_paths(json(paths));
}

Result<std::string> save_answer(const std::string& path) {
  // An empty path is answered as null, never as an empty string.
  if (path.empty()) return std::string("null");
  return dump_paths(json(path));
}

}  // namespace ovd::webhost
