// The program's 32 host commands and their dispatcher.
//
// One literal table in a fixed order (the order of the command contract):
// name, whether it runs at once on the main thread (sync) or as a task on the
// asynchronous runtime (async), and the handler that reads the arguments and
// runs the body. The dispatcher only looks names up here.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "lib/app_handle.hpp"
#include "lib/args.hpp"
#include "base/result.hpp"
#include "webhost/core/call.hpp"

namespace ovd {

enum class Runs { kSync, kAsync };

// Reads the arguments, runs the body, and yields the answer's JSON text or the
// one error text. Sync handlers run on the main thread; async ones on a worker.
using CommandHandler = Result<std::string> (*)(const ArgReader& args, AppHandle& app);

struct CommandSpec {
  std::string_view name;
  Runs runs;
  CommandHandler handler;
};

std::span<const CommandSpec> command_table();

// Main thread. For a name of the table (compared exactly) it takes the call,
// answers it now (sync) or when its task ends (async) and returns true; for
// any other name it returns false and leaves the call untouched.
bool dispatch_command(webhost::Call& call, AppHandle& app);

// The answer of a command whose body is not part of this build.
Error unavailable(std::string_view command);

}  // namespace ovd
