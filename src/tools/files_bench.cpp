// Times one file command through the real dispatcher, as the page would call
// it: `ovd-files-bench <command> <arguments as JSON>`. Prints the seconds the
// call took and the number of elements of the answer (or the error text).
// A measuring tool for scripts/bench; never part of the program.
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>

#include "lib/dispatch.hpp"

namespace {

struct NoApp : ovd::AppHandle {
  ovd::Result<void> set_tray_tooltip(const std::string&) override { return {}; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <command> <arguments as JSON>\n", argv[0]);
    return 2;
  }
  NoApp app;
  std::promise<std::pair<bool, std::string>> answered;
  ovd::webhost::Call call{argv[1],
                          nlohmann::json::parse(argv[2]),
                          {0, "main", "ovd://localhost/"},
                          ovd::webhost::Responder([&](bool ok, std::string answer) {
                            answered.set_value({ok, std::move(answer)});
                          })};
  const auto start = std::chrono::steady_clock::now();
  if (!ovd::dispatch_command(call, app)) {
    std::fprintf(stderr, "unknown command %s\n", argv[1]);
    return 2;
  }
  const auto [ok, text] = answered.get_future().get();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!ok) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return 1;
  }
  const auto answer = nlohmann::json::parse(text);
  std::printf("%.4f %zu\n", seconds, answer.is_array() ? answer.size() : std::size_t{1});
  return 0;
}
