/*
 * Stands in for real dialogs by answering from a JSON file, which holds all the state kept between
 * calls. A registered handler first checks the arguments; take_preset_dialog_answer then loads the
 * file, takes the front element, records the call and replaces the file before it returns the
 * answer. The error returns all leave before the replacement has succeeded, so a call that fails
 * there uses up no answer and leaves no record.
 */
#include "webhost/core/dialog_presets.hpp"

#ifdef OVD_TEST_HOOKS

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "webhost/core/dialog_request.hpp"

namespace ovd::webhost {

using nlohmann::json;

namespace {

Error preset_error(const std::string& text) { return fail("preset dialog answers: " + text); }

bool is_path_list(const json& v) {
  if (!v.is_array()) return false;
  for (const auto& p : v)
    if (!p.is_string()) return false;
  return true;
}

// Null when the element suits the kind; else what was expected.
const char* expected_for(std::string_view kind, const json& v) {
  if (kind == "open") return v.is_null() || v.is_string() || is_path_list(v) ? nullptr : "a path, paths or null";
  if (kind == "save") return v.is_null() || v.is_string() ? nullptr : "a path or null";
  if (kind == "ask" || kind == "confirm") return v.is_boolean() ? nullptr : "true or false";
  return nullptr;
}

// The argument error of a dialog call, read as the real dialogs read it.
std::optional<std::string> argument_error(std::string_view kind, const Call& call) {
  // Only the error matters here; the request that was read is thrown away.
  if (kind == "open" || kind == "save") {
    if (auto r = read_file_dialog_request(call.cmd, call.args); !r) return r.error().text;
  } else if (auto r = read_message_request(call.cmd, call.args); !r) {
    return r.error().text;
  }
  return std::nullopt;
}

}  // namespace

// The outer optional says whether presets are in use at all; the inner result is the answer or the
// reason there is none.
std::optional<Result<std::string>> take_preset_dialog_answer(std::string_view kind, const std::string& cmd,
                                                             const json& args) {
  const char* env = std::getenv(kDialogAnswersEnv);
  if (!env || !*env) return std::nullopt;
  const std::filesystem::path file(env);

  json presets;
  {
    std::ifstream in(file);
    if (!in) return Result<std::string>(preset_error("cannot read " + file.string()));
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, malformed text parses to a discarded value, which is not an object and
    // so meets the same error below.
    presets = json::parse(text.str(), nullptr, false);
    if (!presets.is_object()) return Result<std::string>(preset_error(file.string() + " is not a JSON object"));
  }

  const std::string key(kind);
  // Indexing inserts null under a missing key, so the file would gain an empty member if the last
  // branch below did not remove it.
  auto& queue = presets[key];
  std::string answer = "null";
  if (queue.is_array() && !queue.empty()) {
    // A copy, since the erase below destroys the element in the queue while its text is still
    // needed.
    json element = queue.front();
    if (const char* expected = expected_for(kind, element))
      return Result<std::string>(preset_error("the next " + key + " answer must be " + expected));
    queue.erase(queue.begin());
    if (kind != "message") answer = element.dump();
  } else if (kind != "message") {
    return Result<std::string>(preset_error("no " + key + " answer left in " + file.string()));
  } else if (queue.is_null()) {
    presets.erase(key);  // a missing message queue stays missing
  }
  if (!presets["calls"].is_array()) presets["calls"] = json::array();
  presets["calls"].push_back(json{{"cmd", cmd}, {"args", args}});

  // Replace, never rewrite in place: a test reading the file sees the old or
  // the new contents, nothing in between.
  auto temp = file;
  // A sibling in the same directory keeps the rename within one file system.
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << presets.dump(2) << '\n';
    if (!out) return Result<std::string>(preset_error("cannot write " + temp.string()));
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) return Result<std::string>(preset_error("cannot replace " + file.string() + ": " + ec.message()));
  return Result<std::string>(std::move(answer));
}

void register_preset_dialogs(Router& router) {
  for (std::string_view kind : {"open", "save", "message", "ask", "confirm"}) {
    // The handler outlives this loop, but kind views a string literal, so the captured view stays
    // valid.
    router.add("plugin:dialog|" + std::string(kind), [kind](Call& call) {
      if (auto refused = argument_error(kind, call)) return call.responder.reject(std::move(*refused));
      auto preset = take_preset_dialog_answer(kind, call.cmd, call.args);
      if (!preset) return call.responder.reject(kNoPresetsText);
      if (*preset) call.responder.resolve_json(std::move(**preset));
      else call.responder.reject(preset->error().text);
    });
  }
}

}  // namespace ovd::webhost

#endif  // OVD_TEST_HOOKS
