#include "lib/dispatch.hpp"

#include <array>
#include <exception>

#include "lib/commands/bookmarks.hpp"
#include "lib/commands/chat_stream.hpp"
#include "lib/commands/credentials.hpp"
#include "lib/commands/file_commands.hpp"
#include "lib/commands/file_tools.hpp"
#include "lib/commands/http.hpp"
#include "lib/commands/listing.hpp"
#include "lib/commands/public_fetch.hpp"
#include "lib/commands/screenshot.hpp"
#include "lib/commands/signin.hpp"
#include "lib/commands/tray.hpp"
#include "webhost/core/runtime.hpp"

namespace ovd {
namespace {

constexpr std::array<CommandSpec, 32> kCommands{{
    {"read_file_content", Runs::kSync, commands::read_file_content},
    {"read_file_bytes", Runs::kSync, commands::read_file_bytes},
    {"read_text_file_for_chat", Runs::kSync, commands::read_text_file_for_chat},
    {"write_text_file", Runs::kSync, commands::write_text_file},
    {"write_text_file_with_dirs", Runs::kSync, commands::write_text_file_with_dirs},
    {"write_binary_file", Runs::kSync, commands::write_binary_file},
    {"fs_read_file", Runs::kSync, commands::fs_read_file},
    {"fs_write_file", Runs::kSync, commands::fs_write_file},
    {"fs_append_file", Runs::kSync, commands::fs_append_file},
    {"fs_edit_block", Runs::kSync, commands::fs_edit_block},
    {"fs_delete_path", Runs::kSync, commands::fs_delete_path},
    {"fs_create_directory", Runs::kSync, commands::fs_create_directory},
    {"fs_move", Runs::kSync, commands::fs_move},
    {"fs_copy", Runs::kSync, commands::fs_copy},
    {"fs_get_info", Runs::kSync, commands::fs_get_info},
    {"fs_list_directory", Runs::kSync, commands::fs_list_directory},
    {"fs_search_files", Runs::kSync, commands::fs_search_files},
    {"fs_search_content", Runs::kSync, commands::fs_search_content},
    {"take_screenshot", Runs::kSync, commands::take_screenshot},
    {"update_tray_tooltip", Runs::kSync, commands::update_tray_tooltip},
    {"store_credential", Runs::kSync, commands::store_credential},
    {"get_credential", Runs::kSync, commands::get_credential},
    {"delete_credential", Runs::kSync, commands::delete_credential},
    {"oidc_open_browser", Runs::kSync, commands::oidc_open_browser},
    {"open_external_url", Runs::kSync, commands::open_external_url},
    {"oidc_await_callback", Runs::kAsync, commands::oidc_await_callback},
    {"oidc_cancel_callback", Runs::kSync, commands::oidc_cancel_callback},
    {"http_request", Runs::kAsync, commands::http_request},
    {"stream_chat_request", Runs::kAsync, commands::stream_chat_request},
    {"abort_chat_stream", Runs::kSync, commands::abort_chat_stream},
    {"fetch_public_url", Runs::kAsync, commands::fetch_public_url},
    {"read_browser_bookmarks", Runs::kSync, commands::read_browser_bookmarks},
}};

// Runs one handler; an escaped exception becomes the call's error text.
Result<std::string> run_handler(const CommandSpec& spec, const nlohmann::json& args, AppHandle& app) {
  try {
    return spec.handler(ArgReader(spec.name, args), app);
  } catch (const std::exception& e) {
    return fail(std::string(spec.name) + " failed: " + e.what());
  } catch (...) {
    return fail(std::string(spec.name) + " failed");
  }
}

void answer(webhost::Responder& responder, Result<std::string> result) {
  if (result) responder.resolve_json(std::move(*result));
  else responder.reject(std::move(result).take_error().text);
}

}  // namespace

std::span<const CommandSpec> command_table() { return kCommands; }

Error unavailable(std::string_view command) { return fail("not available in this build: " + std::string(command)); }

bool dispatch_command(webhost::Call& call, AppHandle& app) {
  const CommandSpec* spec = nullptr;
  for (const auto& c : kCommands) {
    if (c.name == call.cmd) {
      spec = &c;
      break;
    }
  }
  if (!spec) return false;
  if (spec->runs == Runs::kSync) {
    answer(call.responder, run_handler(*spec, call.args, app));
    return true;
  }
  // The task owns the call: its arguments are read on the worker, and the
  // responder answers whenever the body ends.
  webhost::async_workers().submit(
      [spec, args = std::move(call.args), responder = std::make_shared<webhost::Responder>(std::move(call.responder)),
       &app]() mutable { answer(*responder, run_handler(*spec, args, app)); });
  return true;
}

}  // namespace ovd
