#include "chat.hpp"

#include <cctype>
#include <sstream>

#include "account.hpp"
#include "codec.hpp"
#include "script.hpp"
#include "standin.hpp"

namespace ovd::standin {
namespace {

using namespace std::chrono_literals;

// What the stand-in answers: the last message's text, else a greeting.
std::string echo_text(const Json& body) {
  const auto& messages = body.value("messages", Json());
  if (messages.is_array() && !messages.empty() && messages.back().is_object()) {
    auto text = content_text(messages.back().value("content", Json()));
    if (!text.empty()) return text;
  }
  return "Hello from the stand-in";
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// One non-streamed OpenAI chat completion answering `text`.
Json completion(std::uint64_t number, const std::string& model, const std::string& text, const Json& body) {
  const int completion_tokens = static_cast<int>(words(text).size());
  const int prompt = prompt_words(body);
  return {{"id", "chatcmpl-standin-" + std::to_string(number)},
          {"object", "chat.completion"},
          {"model", model},
          {"choices",
           Json::array(
               {{{"index", 0}, {"message", {{"role", "assistant"}, {"content", text}}}, {"finish_reason", "stop"}}})},
          {"usage",
           {{"prompt_tokens", prompt},
            {"completion_tokens", completion_tokens},
            {"total_tokens", prompt + completion_tokens}}}};
}

// The OpenAI error body shape.
Json openai_error(const std::string& message, const Json& type = nullptr, const Json& code = nullptr) {
  return {{"error", {{"message", message}, {"type", type}, {"code", code}}}};
}

void chat_completions(Exchange& x, State& s) {
  const Json body = x.body_json();
  if (!body.is_object()) return x.json(400, openai_error("the body must be a JSON object", "invalid_request_error"));
  if (x.role == "proxy") {
    if (x.req.has_header("X-Orva-Key")) {
      if (!s.account.orva_key || x.req.get_header_value("X-Orva-Key") != *s.account.orva_key)
        return x.json(401, {{"error", {{"code", "invalid_orva_key"}, {"message", "Invalid Orva API key"}}}});
    } else if (!x.req.has_header("Authorization")) {
      return x.json(
          401, openai_error("Missing credentials: send X-Orva-Key or a bearer key", nullptr, "missing_credentials"));
    }
  } else if (x.req.get_header_value("Authorization").rfind("Bearer ", 0) != 0) {
    return x.json(401, openai_error("You didn't provide an API key.", "invalid_request_error", "invalid_api_key"));
  }
  const std::string model = body.value("model", Json("")).is_string() ? body.value("model", "") : "";
  const bool stream = body.value("stream", Json(false)) == true;
  // Model names that choose a failure, kept for the host's own tests.
  for (int status : {401, 402, 429}) {
    if (model != "standin-" + std::to_string(status)) continue;
    if (status == 429) x.res.set_header("Retry-After", "7");
    return x.json(status, {{"error", {{"message", "standin " + std::to_string(status)}}}});
  }
  if (x.role == "proxy" && !stream && s.proxy_turns.active()) {
    const auto turn = s.proxy_turns.answer(body, x.req.get_header_value("X-Orva-Session"),
                                           lower(x.req.get_header_value("X-Orva-Bypass")) == "true", x.number);
    for (const auto& [name, value] : turn.headers) x.res.set_header(name, value);
    return x.json(200, completion(x.number, model, turn.reply, body));
  }
  if (x.role == "proxy") add_orva_headers(x.res, x.number, model);
  const std::string text = echo_text(body);
  if (!stream) return x.json(200, completion(x.number, model, text, body));
  StreamScript script;
  if (model == "standin-silent") {
    script.end = StreamEnd::kHang;
  } else if (model == "standin-slow") {
    for (int i = 0; i < 50; ++i) script.pieces.push_back({StreamPiece::Kind::kText, std::to_string(i) + " ", 100ms});
  } else if (model == "standin-reset") {
    script.pieces = {{StreamPiece::Kind::kText, "one "}, {StreamPiece::Kind::kText, "two "}};
    script.end = StreamEnd::kDrop;
  } else {
    for (const auto& w : words(text)) script.pieces.push_back({StreamPiece::Kind::kText, w + " "});
  }
  serve_stream(x, 200, script, "", model);
}

Json anthropic_error(const std::string& type, const std::string& message) {
  return {{"type", "error"}, {"error", {{"type", type}, {"message", message}}}};
}

void anthropic_messages(Exchange& x, State&) {
  if (x.req.get_header_value("x-api-key").empty())
    return x.json(401, anthropic_error("authentication_error", "x-api-key header is required"));
  if (x.req.get_header_value("anthropic-version").empty())
    return x.json(400, anthropic_error("invalid_request_error", "anthropic-version: header is required"));
  const Json body = x.body_json();
  if (!body.is_object() || !body.value("model", Json()).is_string() ||
      !body.value("max_tokens", Json()).is_number_integer() || !body.value("messages", Json()).is_array())
    return x.json(400, anthropic_error("invalid_request_error", "model, max_tokens and messages are required"));
  const std::string text = echo_text(body);
  x.json(200,
         {{"id", "msg_standin_" + std::to_string(x.number)},
          {"type", "message"},
          {"role", "assistant"},
          {"model", body["model"]},
          {"content", Json::array({{{"type", "text"}, {"text", text}}})},
          {"stop_reason", "end_turn"},
          {"stop_sequence", nullptr},
          {"usage", {{"input_tokens", prompt_words(body)}, {"output_tokens", static_cast<int>(words(text).size())}}}});
}

}  // namespace

std::string content_text(const Json& content) {
  if (content.is_string()) return content.get<std::string>();
  std::string out;
  if (content.is_array())
    for (const auto& part : content)
      if (part.is_object() && part.value("type", "") == "text" && part.value("text", Json()).is_string())
        out += part["text"].get<std::string>();
  return out;
}

int prompt_words(const Json& body) {
  int n = 0;
  const auto& messages = body.value("messages", Json());
  if (messages.is_array())
    for (const auto& m : messages)
      if (m.is_object()) n += static_cast<int>(words(content_text(m.value("content", Json()))).size());
  return n;
}

void add_orva_headers(httplib::Response& res, std::uint64_t number, const std::string& model) {
  const Json recalled =
      Json::array({{{"snippet", "Budsjettet for 2026 er godkjent \u2013 bl\u00e5b\u00e6rsyltet\u00f8y til alle."},
                    {"turnNumber", 3},
                    {"score", 0.82},
                    {"ts", "2026-01-15T10:00:00Z"}}});
  const std::pair<const char*, std::string> headers[] = {
      {"X-Orva-Request-Id", "req-standin-" + std::to_string(number)},
      {"X-Orva-Tokens-Saved", "40"},
      {"X-Orva-Tokens-Saved-Customer", "30"},
      {"X-Orva-Tokens-Saved-Orvaco", "10"},
      {"X-Orva-Cost-Basis-Listprice-Usd", "0.0012"},
      {"X-Orva-Tier", "standard"},
      {"X-Orva-Original-Tokens", "100"},
      {"X-Orva-Compressed-Tokens", "60"},
      {"X-Orva-Gross-Savings-Usd", "0.0004"},
      {"X-Orva-Customer-Savings-Usd", "0.0003"},
      {"X-Orva-Customer-Charge-Usd", "0.0008"},
      {"X-Orva-Saldo-Trekk-Usd", "0.0008"},
      {"X-Orva-Orvaco-Profit-Usd", "0.0001"},
      {"X-Orva-Provider-Cost-Usd", "0.0007"},
      {"X-Orva-Customer-Type", "credit"},
      {"X-Orva-Compression-Ratio", "0.6"},
      {"X-Orva-Memory-Usage", "2048"},
      {"X-Orva-Recall-Count", "1"},
      {"X-Orva-Recall-Keywords", "budget, roadmap"},
      {"X-Orva-Recall-Sources", base64(recalled.dump())},
      {"X-Orva-Balance-After", "24.9992"},
      {"X-Orva-Balance-Estimated", "false"},
      {"X-Orva-Mode", "normal"},
      {"X-Orva-First-Turn", "false"},
      {"X-Orva-Enterprise-Discount-Applied-Pct", "0"},
      {"X-Orva-QRN-Confidence", "87"},
      {"X-Orva-QRN-Level", "high"},
      {"X-Orva-QRN-Sources", R"([{"type":"recall","title":"Earlier turn","turn":3,"keywords":["budget"]}])"},
      {"X-Orva-QRN-Alignment", "passed"},
      {"X-Orva-QRN-Alignment-Checks",
       R"([{"name":"confabulation","status":"passed","value":0.02},{"name":"injection","status":"passed"}])"},
      {"X-Orva-QRN-Process-Id", "qrn-standin-" + std::to_string(number)},
      {"X-Orva-QRN-Process-Steps", R"(["recall","verify","score"])"},
      {"X-Orva-QRN-Source-Count", "1"},
      {"X-Orva-QRN-Compliance", "ok"},
      {"X-Orva-QRN-Sources-Status", "validated"},
      {"X-Orva-QRN-Status", "verified"},
      {"X-Orva-QRN-Source", model.empty() ? "standin-model" : model},
      {"X-Orva-QRN-Trust", "high"},
      {"X-Orva-QRN-Version", "1.0"},
      {"X-Orva-QRN-Data-Source", "mixed"},
      {"X-Orva-QRN-Data-Source-Label", "Memory and training data"},
      // Not ASCII: the host's header rule drops it.
      {"X-Orva-Server-Note", "Gr\u00fc\u00dfe fra Bod\u00f8"},
  };
  for (const auto& [name, value] : headers) res.set_header(name, value);
}

std::vector<Route> chat_routes() {
  std::vector<Route> routes;
  for (const char* role : {"proxy", "openai", "mistral", "google", "anthropic"})
    routes.push_back({"POST", role, "/v1/chat/completions", chat_completions});
  routes.push_back({"POST", "anthropic", "/v1/messages", anthropic_messages});
  // The health address and the proxy's root, as a health probe asks them.
  for (const char* path : {"/health", "/"})
    routes.push_back({"GET", "proxy", path, [](Exchange& x, State&) {
                        x.res.set_header("X-Orva-Service", "standin");
                        x.json(200, {{"status", "ok"}});
                      }});
  return routes;
}

}  // namespace ovd::standin
