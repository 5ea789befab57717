/*
 * Looks a command up by name in one constant table and runs it where its row says: at once, on the
 * calling window's serial queue, or as a worker task of its own. The steps are the same each time:
 * read_command binds the arguments, run_bound runs the body, and answer settles the responder.
 * Reading and running both go through guarded, so an exception in either becomes an error answer.
 * The table can be read from several threads; the map of window queues is the only mutable state
 * shared here and has its own mutex.
 */
#include "lib/dispatch.hpp"

#include <array>
#include <exception>
#include <map>
#include <memory>
#include <mutex>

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

using namespace commands;

constexpr auto kSync = Runs::kSync;
constexpr auto kAsync = Runs::kAsync;
constexpr auto kMain = RunsOn::kMainThread;
constexpr auto kQueue = RunsOn::kWindowQueue;
constexpr auto kWorker = RunsOn::kWorker;

// The array's size is written out, so it changes together with the rows. kAsync rows go to a
// worker whatever their third column says, because dispatch_command tests runs before runs_on.
constexpr std::array<CommandSpec, 32> kCommands{{
    {"read_file_content", kSync, kQueue, command<read_file_content>()},
    {"read_file_bytes", kSync, kQueue, command<read_file_bytes>()},
    {"read_text_file_for_chat", kSync, kQueue, command<read_text_file_for_chat>()},
    {"write_text_file", kSync, kQueue, command<write_text_file>()},
    {"write_text_file_with_dirs", kSync, kQueue, command<write_text_file_with_dirs>()},
    {"write_binary_file", kSync, kQueue, command<write_binary_file>()},
    {"fs_read_file", kSync, kQueue, command<fs_read_file>()},
    {"fs_write_file", kSync, kQueue, command<fs_write_file>()},
    {"fs_append_file", kSync, kQueue, command<fs_append_file>()},
    {"fs_edit_block", kSync, kQueue, command<fs_edit_block>()},
    {"fs_delete_path", kSync, kQueue, command<fs_delete_path>()},
    {"fs_create_directory", kSync, kQueue, command<fs_create_directory>()},
    {"fs_move", kSync, kQueue, command<fs_move>()},
    {"fs_copy", kSync, kQueue, command<fs_copy>()},
    {"fs_get_info", kSync, kQueue, command<fs_get_info>()},
    {"fs_list_directory", kSync, kQueue, command<fs_list_directory>()},
    {"fs_search_files", kSync, kQueue, command<fs_search_files>()},
    {"fs_search_content", kSync, kQueue, command<fs_search_content>()},
    {"take_screenshot", kSync, kQueue, command<take_screenshot>()},
    {"update_tray_tooltip", kSync, kMain, command<update_tray_tooltip>()},
    {"store_credential", kSync, kQueue, command<store_credential>()},
    {"get_credential", kSync, kQueue, command<get_credential>()},
    {"delete_credential", kSync, kQueue, command<delete_credential>()},
    {"oidc_open_browser", kSync, kQueue, command<oidc_open_browser>()},
    {"open_external_url", kSync, kQueue, command<open_external_url>()},
    {"oidc_await_callback", kAsync, kWorker, command<oidc_await_callback>()},
    {"oidc_cancel_callback", kSync, kMain, command<oidc_cancel_callback>()},
    {"http_request", kAsync, kWorker, command<http_request>()},
    {"stream_chat_request", kAsync, kWorker, command<stream_chat_request>()},
    {"abort_chat_stream", kSync, kMain, command<abort_chat_stream>()},
    {"fetch_public_url", kAsync, kWorker, command<fetch_public_url>()},
    {"read_browser_bookmarks", kSync, kQueue, command<read_browser_bookmarks>()},
}};

// An escaped exception becomes the call's error text.
template <typename F>
auto guarded(const CommandSpec& spec, F f) -> decltype(f()) {
  // The return type is that of f, so the same wrapper serves the reading (Result<BoundCommand>)
  // and the running (Result<std::string>). A body of fs_copy that throws a std::exception with the
  // text "x" is answered with "fs_copy failed: x".
  try {
    return f();
  } catch (const std::exception& e) {
    return fail(std::string(spec.name) + " failed: " + e.what());
  } catch (...) {
    return fail(std::string(spec.name) + " failed");
  }
}

Result<BoundCommand> read_command(const CommandSpec& spec, const nlohmann::json& args) {
  return guarded(spec, [&] { return spec.command.read(ArgReader(spec.name, args)); });
}

void answer(webhost::Responder& responder, Result<std::string> result) {
  // The value is JSON text already and is passed on as it is; an error is passed on as plain text.
  if (result) responder.resolve_json(std::move(*result));
  else responder.reject(std::move(result).take_error().text);
}

void run_bound(const CommandSpec& spec, const BoundCommand& bound, AppHandle& app, webhost::Responder& responder) {
  answer(responder, guarded(spec, [&] { return bound(app); }));
}

// The queue of the calling window's commands, made at its first call and
// kept for the process (a window label names one window at a time).
webhost::SerialQueue& window_queue(const std::string& label) {
  // Guards the map only: the lock is released on return, while the caller goes on using the queue.
  // That works because entries are not removed and each queue lives in its own allocation.
  static std::mutex mutex;
  // Allocated and not deleted, so no static destructor takes the queues away at exit while workers
  // may still be using them.
  static auto* queues = new std::map<std::string, std::unique_ptr<webhost::SerialQueue>>();
  std::lock_guard lock(mutex);
  // A label seen for the first time gets a null entry here, which the next line fills. Should
  // making the queue throw, the null stays and the next call tries again.
  auto& queue = (*queues)[label];
  if (!queue) queue = std::make_unique<webhost::SerialQueue>(webhost::async_workers());
  return *queue;
}

}  // namespace

std::span<const CommandSpec> command_table() { return kCommands; }

bool reads_byte_list(std::string_view cmd, std::string_view key) {
  // The first row with the name decides; an unknown command has no byte lists.
  for (const auto& c : kCommands)
    if (c.name == cmd) return c.command.byte_list(key);
  return false;
}

bool dispatch_command(webhost::Call& call, AppHandle& app) {
  const CommandSpec* spec = nullptr;
  for (const auto& c : kCommands) {
    if (c.name == call.cmd) {
      spec = &c;
      break;
    }
  }
  // Nothing has been moved out of call up to here, which is what leaves an unknown command intact
  // for the caller.
  if (!spec) return false;
  // Shared because a queued task still needs the responder after this function has returned and
  // call may be gone.
  auto responder = std::make_shared<webhost::Responder>(std::move(call.responder));
  if (spec->runs == Runs::kAsync) {
    // The task owns the call: its arguments are read on the worker, and the
    // responder answers whenever the body ends.
    webhost::async_workers().submit([spec, args = std::move(call.args), responder, &app] {
      // spec points into the constant table and stays valid for the task. app is captured by
      // reference, so it has to outlive the submitted tasks.
      auto bound = read_command(*spec, args);
      if (!bound) return answer(*responder, std::move(bound).take_error());
      run_bound(*spec, *bound, app, *responder);
    });
    return true;
  }
  // Sync: the arguments are read now, as the call arrives.
  auto bound = read_command(*spec, call.args);
  // Answered at once even for a window-queue command, so this error can arrive before the answers
  // of earlier calls from the same window.
  if (!bound) {
    answer(*responder, std::move(bound).take_error());
    return true;
  }
  if (spec->runs_on == RunsOn::kMainThread) {
    run_bound(*spec, *bound, app, *responder);
    return true;
  }
  // bound holds its own copy of the argument record, so the task needs nothing more from call.
  // Only the order within one label is kept by the queue.
  window_queue(call.caller.window_label).submit([spec, bound = std::move(*bound), responder, &app] {
    run_bound(*spec, bound, app, *responder);
  });
  return true;
}

}  // namespace ovd
