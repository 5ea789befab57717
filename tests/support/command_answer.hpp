// Command answers in tests: the JSON text a typed body's result answers
// with, and a call through the dispatcher waited for wherever it runs.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "lib/dispatch.hpp"

namespace ovd::testing {

// The JSON text (or the error text) the command table answers a body's
// result with.
template <typename T>
Result<std::string> json_of(Result<T> result) {
  return detail::answer_of(std::move(result));
}

struct DispatchAnswer {
  bool handled = false;  // the dispatcher took the call
  bool answered = false;
  bool ok = false;
  std::string text;
};

// Dispatches cmd as the window `window` would and waits, at most 60 s, for
// its answer on whatever thread it comes.
inline DispatchAnswer dispatch_and_wait(const std::string& cmd, nlohmann::json args, AppHandle& app,
                                        const std::string& window = "main") {
  auto promise = std::make_shared<std::promise<DispatchAnswer>>();
  auto future = promise->get_future();
  webhost::Call call{
      cmd, std::move(args), {1, window, "ovd://localhost/"}, webhost::Responder([promise](bool ok, std::string text) {
        promise->set_value({true, true, ok, std::move(text)});
      })};
  if (!dispatch_command(call, app)) return {};
  if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return {true, false, false, "no answer"};
  return future.get();
}

// Reads and runs cmd through its entry of the command table on this thread,
// without the dispatcher's queues and workers (a forked child has no
// workers of its own). handled is false for a name outside the table.
inline DispatchAnswer run_inline(const std::string& cmd, const nlohmann::json& args, AppHandle& app) {
  for (const auto& spec : command_table()) {
    if (spec.name != cmd) continue;
    auto bound = spec.command.read(ArgReader(spec.name, args));
    auto result = bound ? (*bound)(app) : Result<std::string>(std::move(bound).take_error());
    return {true, true, result.ok(), result ? *result : result.error().text};
  }
  return {};
}

}  // namespace ovd::testing
