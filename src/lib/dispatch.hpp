// The program's 32 host commands and their dispatcher.
//
// One literal table in a fixed order (the order of the command contract):
// the name; when the arguments are read (sync: in the dispatcher, as the
// call arrives; async: on a worker, as the task starts); where the body
// runs; and the command, which reads the argument record and binds the
// body to it, and tells which of the record's keys are byte lists (so that
// the message reader can read those as bytes). Every command is made by
// the one adapter `command<body>()` from a typed body (commands/*.hpp); the
// dispatcher only looks names up.
//
// Where bodies run: the few that touch only the program's own state (the
// tray tooltip, the two flags) on the main thread inside the dispatcher;
// those that touch the file system, the keyring or child processes on a
// worker, through one queue per calling window, so one window's calls run
// in the order they arrived and no window ever waits for them; the four
// asynchronous ones each as an independent task.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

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
// Whether the command reads the argument key as a byte list.
using ByteListTest = bool (*)(std::string_view key);

// What the adapter makes of a body: the reader of its arguments and the
// test of which of them are byte lists.
struct Command {
  CommandReader read;
  ByteListTest byte_list;
};

struct CommandSpec {
  std::string_view name;
  Runs runs;
  RunsOn runs_on;
  Command command;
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

namespace detail {

template <auto Body>
Result<BoundCommand> read_command(const ArgReader& reader) {
  using Traits = BodyOf<decltype(Body)>;
  auto args = read_args<typename Traits::Record>(reader);
  if (!args) return std::move(args).take_error();
  return BoundCommand([args = std::move(*args)](AppHandle& app) { return answer_of(Traits::call(Body, args, app)); });
}

template <typename Record, typename T>
constexpr bool is_byte_list(const Field<Record, T>&) {
  return std::is_same_v<T, std::vector<std::uint8_t>>;
}

template <typename Record>
bool byte_list_key(std::string_view key) {
  return std::apply([&](const auto&... f) { return ((is_byte_list(f) && f.key == key) || ...); }, Record::fields());
}

}  // namespace detail

// The one adapter between the table and a typed body: Result<R>
// body(const XxxArgs&) or body(const XxxArgs&, AppHandle&).
template <auto Body>
constexpr Command command() {
  return {&detail::read_command<Body>, &detail::byte_list_key<typename detail::BodyOf<decltype(Body)>::Record>};
}

std::span<const CommandSpec> command_table();

// Whether the table's command cmd reads its argument key as a byte list
// (for parse_message, webhost/core/message_json.hpp). Any thread.
bool reads_byte_list(std::string_view cmd, std::string_view key);

// Main thread. For a name of the table (compared exactly) it takes the call
// and returns true: it answers it now (a main-thread body, or an argument
// error of a sync command) or when the body ends on its queue or worker.
// For any other name it returns false and leaves the call untouched.
bool dispatch_command(webhost::Call& call, AppHandle& app);

}  // namespace ovd
