// The program's 32 host commands and their dispatcher.
//
// One literal table in a fixed order (the order of the command contract):
// the name; when the arguments are read (sync: in the dispatcher, as the
// call arrives; async: on a worker, as the task starts); where the body
// runs; and the command, which reads the argument record and binds the
// body to it. Every command is made by the one adapter `command<body>`
// from a typed body (commands/*.hpp); the dispatcher only looks names up.
//
// Where bodies run: the few that touch only the program's own state (the
// tray tooltip, the two flags) on the main thread inside the dispatcher;
// those that touch the file system, the keyring or child processes on a
// worker, through one queue per calling window, so one window's calls run
// in the order they arrived and no window ever waits for them; the four
// asynchronous ones each as an independent task.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/result.hpp"
#include "lib/app_handle.hpp"
#include "lib/args.hpp"
#include "lib/records.hpp"
#include "webhost/core/call.hpp"

namespace ovd {

// When the arguments are read.
enum class Runs { kSync, kAsync };
// Where the body runs.
enum class RunsOn { kMainThread, kWindowQueue, kWorker };

// A command whose arguments have been read: runs the body and yields the
// answer's JSON text or the one error text.
using BoundCommand = std::function<Result<std::string>(AppHandle&)>;
// Reads the arguments (the argument error on the first that cannot be
// read) and binds the body to them.
using CommandReader = Result<BoundCommand> (*)(const ArgReader&);

struct CommandSpec {
  std::string_view name;
  Runs runs;
  RunsOn runs_on;
  CommandReader read;
};

namespace detail {

template <typename Body>
struct BodyOf;
template <typename R, typename Args>
struct BodyOf<Result<R> (*)(const Args&)> {
  using Record = Args;
  static Result<R> call(Result<R> (*body)(const Args&), const Args& args, AppHandle&) { return body(args); }
};
template <typename R, typename Args>
struct BodyOf<Result<R> (*)(const Args&, AppHandle&)> {
  using Record = Args;
  static Result<R> call(Result<R> (*body)(const Args&, AppHandle&), const Args& args, AppHandle& app) {
    return body(args, app);
  }
};

// The answer of a body's result: its value through write_answer
// (records.hpp), JSON null for a body without one, or its error text.
template <typename R>
Result<std::string> answer_of(Result<R> result) {
  if (!result) return std::move(result).take_error();
  if constexpr (std::is_void_v<R>) {
    return std::string("null");
  } else {
    return write_answer(*result);
  }
}

}  // namespace detail

// The one adapter between the table and a typed body: Result<R>
// body(const XxxArgs&) or body(const XxxArgs&, AppHandle&).
template <auto Body>
Result<BoundCommand> command(const ArgReader& reader) {
  using Traits = detail::BodyOf<decltype(Body)>;
  auto args = read_args<typename Traits::Record>(reader);
  if (!args) return std::move(args).take_error();
  return BoundCommand(
      [args = std::move(*args)](AppHandle& app) { return detail::answer_of(Traits::call(Body, args, app)); });
}

std::span<const CommandSpec> command_table();

// Main thread. For a name of the table (compared exactly) it takes the call
// and returns true: it answers it now (a main-thread body, or an argument
// error of a sync command) or when the body ends on its queue or worker.
// For any other name it returns false and leaves the call untouched.
bool dispatch_command(webhost::Call& call, AppHandle& app);

}  // namespace ovd
