// orvaco-standin: a loopback HTTPS stand-in for OrvaCo's proxy and account
// server, for page and end-to-end tests of the test build.
//
// Binds 127.0.0.1 (port from --port, else any free one), prints one JSON line
// {"port":N,"ca_file":"<PEM of the throwaway CA>"} on stdout, and serves until
// SIGTERM or SIGINT. Point the program at it with
//   OVD_TEST_RESOLVE=allowed:N  OVD_TEST_CA_FILE=<ca_file>
//
// POST /v1/chat/completions answers by the request's "model":
//   "standin-401", "standin-402", "standin-429" (Retry-After: 7)  error status, JSON body
//   "standin-slow"    50 chunks, 100 ms apart
//   "standin-silent"  headers, then nothing
//   "standin-reset"   two chunks, then the connection drops
//   anything else     the last message's words, one chunk each, then [DONE]
// with "stream": false a single chat.completion object instead. Streamed
// 2xx answers carry X-Orva-* usage headers.
// GET /api/health answers {"status":"ok"}; GET /__standin/requests the log.
#include <nlohmann/json.hpp>

#include <pthread.h>
#include <signal.h>

#include <iostream>
#include <sstream>

#include "https_standin.hpp"

namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;
using ovd::testing::HttpsStandin;
using ovd::testing::Piece;

std::string chunk(const std::string& text) {
  Json c = {{"id", "chatcmpl-standin"},
            {"object", "chat.completion.chunk"},
            {"choices", Json::array({{{"index", 0}, {"delta", {{"content", text}}}}})}};
  return "data: " + c.dump() + "\n\n";
}

void usage_headers(httplib::Response& res) {
  res.set_header("X-Orva-Request-Id", "req-standin");
  res.set_header("X-Orva-Tokens-Before", "100");
  res.set_header("X-Orva-Tokens-After", "60");
  res.set_header("X-Orva-Tokens-Saved", "40");
  res.set_header("X-Orva-Mode", "credits");
}

void chat(const HttpsStandin& standin, const httplib::Request& req, httplib::Response& res) {
  Json body = Json::parse(req.body, nullptr, false);
  const std::string model = body.is_object() ? body.value("model", "") : "";
  const bool stream = body.is_object() && body.value("stream", false);
  for (int status : {401, 402, 429}) {
    if (model == "standin-" + std::to_string(status)) {
      res.status = status;
      if (status == 429) res.set_header("Retry-After", "7");
      res.set_content(Json{{"error", {{"message", "standin " + std::to_string(status)}}}}.dump(), "application/json");
      return;
    }
  }
  std::string text = "Hello from the stand-in";
  if (body.is_object() && body.contains("messages") && body["messages"].is_array() && !body["messages"].empty()) {
    const auto& last = body["messages"].back();
    if (last.is_object() && last.contains("content") && last["content"].is_string()) text = last["content"];
  }
  if (!stream) {
    usage_headers(res);
    res.set_content(Json{{"id", "chatcmpl-standin"},
                         {"object", "chat.completion"},
                         {"choices", Json::array({{{"index", 0},
                                                   {"message", {{"role", "assistant"}, {"content", text}}},
                                                   {"finish_reason", "stop"}}})}}
                        .dump(),
                    "application/json");
    return;
  }
  usage_headers(res);
  std::vector<Piece> pieces;
  if (model == "standin-silent") {
    ovd::testing::serve_silence(standin, res, "text/event-stream");
    return;
  }
  if (model == "standin-slow") {
    for (int i = 0; i < 50; ++i) pieces.push_back({chunk(std::to_string(i) + " "), 100ms});
  } else if (model == "standin-reset") {
    ovd::testing::serve_pieces(standin, res, {{chunk("one ")}, {chunk("two ")}}, "text/event-stream", true);
    return;
  } else {
    std::istringstream words(text);
    std::string w;
    while (words >> w) pieces.push_back({chunk(w + " ")});
  }
  pieces.push_back({"data: [DONE]\n\n"});
  ovd::testing::serve_pieces(standin, res, std::move(pieces), "text/event-stream");
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--port") port = std::stoi(argv[i + 1]);
  // SIGTERM and SIGINT end the stand-in; blocked before any thread starts.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  HttpsStandin standin(port);
  auto& s = standin.server();
  s.Post("/v1/chat/completions", [&](const httplib::Request& req, httplib::Response& res) { chat(standin, req, res); });
  s.Get("/api/health", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"status\":\"ok\"}", "application/json");
  });
  s.Get("/__standin/requests", [&](const httplib::Request&, httplib::Response& res) {
    Json log = Json::array();
    for (const auto& r : standin.requests()) {
      Json headers = Json::object();
      for (const auto& [k, v] : r.headers) headers[k] = v;
      log.push_back({{"method", r.method}, {"path", r.path}, {"headers", headers}});
    }
    res.set_content(log.dump(), "application/json");
  });
  standin.start();
  std::cout << Json{{"port", standin.port()}, {"ca_file", ovd::testing::TestTls::instance().ca_file}}.dump()
            << std::endl;
  int sig = 0;
  sigwait(&stop_signals, &sig);
  return 0;
}
