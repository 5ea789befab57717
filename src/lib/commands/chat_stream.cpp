#include "lib/commands/chat_stream.hpp"

#include <nlohmann/json.hpp>

#include <vector>

#include "lib/commands/http.hpp"
#include "lib/net/encoding.hpp"
#include "lib/net/http_headers.hpp"
#include "lib/net/outgoing.hpp"
#include "lib/net/sse.hpp"
#include "webhost/core/events.hpp"
#include "webhost/core/json_text.hpp"
#include "webhost/core/main_thread.hpp"

namespace ovd::commands {
namespace {

using Json = nlohmann::json;

bool is_2xx(long status) { return status >= 200 && status <= 299; }

}  // namespace

Result<void> run_chat_stream(const ApiRequest& req, const net::TransportOptions& options, const StreamEmitter& emit) {
  const std::string refusal = "Refusing stream request to unapproved host: " + req.url;
  auto request_failed = [&](const std::string& description) {
    return fail("Request failed: " + description + " (url: " + req.url + ")");
  };
  // Every check before the generation moves on: a request refused here
  // must not silence the stream that is already running.
  const auto check = net::check_outgoing(req.url, req.headers, req.body);
  if (check.verdict == net::OutgoingCheck::Verdict::kUnapprovedHost) return fail(refusal);
  if (check.verdict == net::OutgoingCheck::Verdict::kInvalidRequest) return request_failed(check.problem);

  stream_abort_requested.store(false, std::memory_order_relaxed);
  const std::uint64_t generation = stream_generation.fetch_add(1) + 1;
  auto superseded = [&] { return stream_generation.load() != generation; };
  auto send = [&](const char* event, const std::string& payload) {
    if (!superseded()) emit(generation, event, payload);
  };

  bool streaming = false;  // a 2xx head has been relayed
  bool finished = false;   // "[DONE]" seen or the abort taken
  std::string broken;      // the splitter's description of a body that is no event stream
  std::string error_body;  // the body of a non-2xx answer
  net::SseLineSplitter splitter;
  std::vector<net::SseItem> items;

  net::Exchange exchange;
  net::Exchange::Callbacks callbacks;
  callbacks.on_head = [&](const net::ResponseHead& head) {
    if (!is_2xx(head.status)) return;
    streaming = true;
    Json map = Json::object();
    for (const auto& [k, v] : net::filter_response_headers(head.headers)) map[k] = v;
    send("chat-stream-headers", webhost::dump_json(map));
  };
  callbacks.on_data = [&](std::string_view piece) {
    if (!streaming) {
      error_body.append(piece);
      return true;
    }
    if (superseded()) return false;
    if (stream_abort_requested.load(std::memory_order_relaxed)) {
      finished = true;  // the piece is dropped unread
      return false;
    }
    items.clear();
    splitter.push(piece, items);
    for (const auto& item : items) {
      if (item.kind == net::SseItem::Kind::kDone) {
        finished = true;
        return false;
      }
      if (item.kind == net::SseItem::Kind::kTooLong) {
        broken = item.data;
        return false;
      }
      send("chat-stream-chunk", webhost::dump_json(Json(item.data)));
    }
    return true;
  };
  // A silent server delivers no piece; the abort and a newer stream are also
  // seen while waiting, once the head has been relayed.
  callbacks.on_tick = [&] {
    if (!streaming) return true;
    if (superseded()) return false;
    if (stream_abort_requested.load(std::memory_order_relaxed)) {
      finished = true;
      return false;
    }
    return true;
  };

  const auto outcome = exchange.perform(*check.url, "POST", req.headers, req.body, options, callbacks);
  if (outcome == net::Exchange::Outcome::kHostMismatch) return fail(refusal);
  if (!exchange.head_received()) return request_failed(exchange.description());

  if (!streaming) {
    const auto& head = exchange.head();
    std::string body;
    if (outcome == net::Exchange::Outcome::kCompleted)
      body = net::decode(error_body, net::response_encoding(head.headers));
    Json error = {{"status", static_cast<std::uint16_t>(head.status)}, {"body", body}};
    send("chat-stream-error", webhost::dump_json(Json(webhost::dump_json(error))));
  } else if (!finished && (outcome == net::Exchange::Outcome::kFailed || !broken.empty())) {
    Json error = {{"kind", "stream_io"}, {"detail", broken.empty() ? exchange.description() : broken}};
    send("chat-stream-error", webhost::dump_json(Json(webhost::dump_json(error))));
  }
  send("chat-stream-done", "\"\"");
  return {};
}

Result<void> stream_chat_request(const RequestArgs& args) {
  // Delivered in order through the main thread; a stream superseded by the
  // time its event reaches the main thread is dropped there too.
  auto emit = [](std::uint64_t generation, const std::string& event, const std::string& payload) {
    webhost::post_to_main([generation, event, payload] {
      if (stream_generation.load() == generation) webhost::event_hub().emit(event, payload);
    });
  };
  return run_chat_stream(args.req, net::transport_options(), emit);
}

Result<void> abort_chat_stream(const NoArgs&) {
  stream_abort_requested.store(true, std::memory_order_relaxed);
  return {};
}

}  // namespace ovd::commands
