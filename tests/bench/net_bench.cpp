// Network benchmarks against the loopback stand-in (test build only):
//   sse_relay_lines_per_s   lines from the stand-in through stream_chat_request
//                           to a listener on the main thread (target >= 20000)
//   event_latency_p99_ms    per event, from the stream's emission on its worker
//                           to delivery on the main thread (target <= 5)
//   http_rtt_ratio          median http_request round trip over the median of
//                           curl's command-line client on the same request
//                           (target <= 1.5)
// Prints one JSON object per metric. A missed target is a finding, marked
// "ok": false, never the exit status: a slow or loaded machine does not
// fail the benchmark run.
#include <glib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>

#include "https_standin.hpp"
#include "lib/commands/chat_stream.hpp"
#include "lib/commands/http.hpp"
#include "lib/net/guards.hpp"
#include "webhost/core/events.hpp"
#include "webhost/core/main_thread.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using Json = nlohmann::json;
using namespace std::chrono_literals;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

bool report(const std::string& name, double value, double target, bool higher_is_better, const std::string& unit) {
  const bool ok = higher_is_better ? value >= target : value <= target;
  std::cout << Json{{"metric", name}, {"value", value}, {"target", target}, {"unit", unit}, {"ok", ok}}.dump()
            << std::endl;
  return ok;
}

// Runs one stream on a worker with the command's delivery path (post to the
// main thread, emit through the hub) and pumps the main loop until it ends.
struct Relay {
  std::vector<double> latencies_ms;
  std::size_t chunks = 0;
  double seconds = 0;
};

Relay relay(const ovd::testing::HttpsStandin& standin, const std::string& path) {
  Relay r;
  const std::string host = ovd::net::allowed_hosts()[2];
  ovd::ApiRequest req{standin.url(host, path), "POST", {}, std::string("{}")};
  auto options = standin.options({host});
  std::atomic<bool> finished{false};
  const auto start = Clock::now();
  auto emit = [&r](std::uint64_t, const std::string& event, const std::string& payload) {
    const auto sent = Clock::now();
    ovd::webhost::post_to_main([&r, event, payload, sent] {
      ovd::webhost::event_hub().emit(event, payload);
      r.latencies_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    });
  };
  auto task = std::async(std::launch::async, [&] {
    auto res = ovd::commands::run_chat_stream(req, options, emit);
    ovd::webhost::post_to_main([&finished] { finished = true; });
    return res;
  });
  while (!finished) g_main_context_iteration(nullptr, TRUE);
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (!task.get()) std::cerr << "stream failed\n";
  return r;
}

}  // namespace

int main() {
  ovd::webhost::mark_main_thread();
  std::size_t delivered_chunks = 0;
  ovd::webhost::event_hub().add_view(1, "main",
                                     [&](const std::string& e, const std::set<std::uint64_t>&, const std::string&) {
                                       if (e == "chat-stream-chunk") ++delivered_chunks;
                                     });
  for (const char* e : {"chat-stream-headers", "chat-stream-chunk", "chat-stream-error", "chat-stream-done"})
    ovd::webhost::event_hub().listen(1, e, 1);

  constexpr int kLines = 200000;
  ovd::testing::HttpsStandin standin;
  auto& s = standin.server();
  s.Post("/bulk", [&](const httplib::Request&, httplib::Response& res) {
    std::vector<ovd::testing::Piece> pieces;
    std::string piece;
    for (int i = 0; i < kLines; ++i) {
      piece += "data: {\"choices\":[{\"delta\":{\"content\":\"token " + std::to_string(i) + "\"}}]}\n\n";
      if (i % 64 == 63) pieces.push_back({std::move(piece)}), piece.clear();
    }
    pieces.push_back({piece + "data: [DONE]\n\n"});
    ovd::testing::serve_pieces(standin, res, std::move(pieces), "text/event-stream");
  });
  s.Post("/drip", [&](const httplib::Request&, httplib::Response& res) {
    std::vector<ovd::testing::Piece> pieces;
    for (int i = 0; i < 2000; ++i) pieces.push_back({"data: {\"i\":" + std::to_string(i) + "}\n\n", 1ms});
    ovd::testing::serve_pieces(standin, res, std::move(pieces), "text/event-stream");
  });
  s.Get("/api/health", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"status\":\"ok\"}", "application/json");
  });
  standin.start();

  bool ok = true;
  {
    auto r = relay(standin, "/bulk");
    ok &= report("sse_relay_lines_per_s", delivered_chunks / r.seconds, 20000, true, "lines/s");
  }
  {
    auto r = relay(standin, "/drip");
    std::sort(r.latencies_ms.begin(), r.latencies_ms.end());
    ok &= report("event_latency_p99_ms", r.latencies_ms[r.latencies_ms.size() * 99 / 100], 5, false, "ms");
  }
  {
    const std::string host = ovd::net::allowed_hosts()[0];
    const std::string url = standin.url(host, "/api/health");
    auto options = standin.options({host});
    constexpr int kRounds = 40;
    std::vector<double> ours, theirs;
    for (int i = 0; i < kRounds; ++i) {
      auto t = Clock::now();
      auto r = ovd::commands::send_http_request(ovd::ApiRequest{url, "GET", {}, {}}, options);
      ours.push_back(ms_since(t));
      if (!r) std::cerr << r.error().text << "\n";
    }
    const std::string cmd =
        "curl -s -o /dev/null --cacert '" + options.ca_file + "' --resolve '" + options.resolve[0] + "' '" + url + "'";
    for (int i = 0; i < kRounds; ++i) {
      auto t = Clock::now();
      if (std::system(cmd.c_str()) != 0) std::cerr << "curl failed\n";
      theirs.push_back(ms_since(t));
    }
    ok &= report("http_rtt_ratio", median(ours) / median(theirs), 1.5, false, "ratio");
  }
  if (!ok) std::cout << "some targets were missed (\"ok\": false above)\n";
  return 0;
}
