#include "catalogue.hpp"

#include <chrono>
#include <ctime>
#include <functional>
#include <set>
#include <stdexcept>

#include "ovd/build_config.hpp"
#include "standin.hpp"

namespace ovd::standin {
namespace {

using Clock = std::chrono::system_clock;

[[noreturn]] void bad(const std::string& what) { throw std::invalid_argument(what); }

std::string iso_utc_now() {
  const std::time_t s = Clock::to_time_t(Clock::now());
  std::tm tm{};
  gmtime_r(&s, &tm);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return out;
}

std::string https(std::string_view host) { return "https://" + std::string(host); }

Json provider(const char* id, const char* name, const std::string& base, const char* regex, const char* prefix) {
  Json p = {{"id", id}, {"display_name", name}, {"api_base_url", base}};
  if (regex) p["api_key_regex"] = regex;
  if (prefix) p["api_key_prefix"] = prefix;
  return p;
}

Json model(const char* id, const char* provider_id, const char* name, double in, double out, const char* tier,
           int context, int max_out, std::vector<std::string> categories, bool deprecated = false) {
  return {{"id", id},
          {"provider_id", provider_id},
          {"display_name", name},
          {"input_price_per_1k_usd", in},
          {"output_price_per_1k_usd", out},
          {"is_deprecated", deprecated},
          {"categories", categories},
          {"tier", tier},
          {"max_context_tokens", context},
          {"max_output_tokens", max_out}};
}

// The customer type the allowed-models body reports.
std::string customer_type(const Catalogue& c, const Account& a) {
  if (c.customer_type.is_string()) return c.customer_type.get<std::string>();
  return a.profile.value("apiMode", Json()) == "own-key" ? "api" : "credit";
}

bool has_active_key(const Account& a, const std::string& provider) {
  for (const auto& r : a.provider_keys)
    if (r.value("provider", "") == provider && r.value("active", false)) return true;
  return false;
}

// Every model of the document as one record that both readers take: the
// rich fields and the availability of the id reader. In own-key mode a
// provider without an active registry key makes its models unavailable.
Json allowed_models_body(const Catalogue& c, const Account& a) {
  const std::string type = customer_type(c, a);
  std::map<std::string, std::string> names;
  for (const auto& p : c.bootstrap.value("providers", Json::array())) names[p.value("id", "")] = p.value("display_name", "");
  Json models = Json::array();
  int order = 0;
  for (const auto& m : c.bootstrap.value("models", Json::array())) {
    const std::string pid = m.value("provider_id", "");
    if (pid == "orva") continue;
    const bool deprecated = m.value("is_deprecated", false);
    const bool keyless = type == "api" && !has_active_key(a, pid);
    Json reason = deprecated ? Json("deprecated") : keyless ? Json("no_provider_key") : Json(nullptr);
    models.push_back({{"id", m.value("id", "")},
                      {"provider_id", pid},
                      {"provider_name", names.count(pid) ? names[pid] : pid},
                      {"provider_type", "llm"},
                      {"display_name", m.value("display_name", "")},
                      {"description", ""},
                      {"input_price_per_1k_usd", m.value("input_price_per_1k_usd", 0.0)},
                      {"output_price_per_1k_usd", m.value("output_price_per_1k_usd", 0.0)},
                      {"max_context_tokens", m.value("max_context_tokens", 0)},
                      {"max_output_tokens", m.value("max_output_tokens", 0)},
                      {"tier", m.value("tier", "")},
                      {"supports_streaming", true},
                      {"supports_vision", false},
                      {"supports_tool_use", false},
                      {"sort_order", order++},
                      {"available_for_user", reason.is_null()},
                      {"unavailable_reason", reason},
                      {"is_deprecated", deprecated}});
  }
  return {{"app", "ovd"},
          {"customer_type", type},
          {"use_proxy", a.profile.value("useProxy", true)},
          {"filtered_by", type == "api" ? "byok" : ""},
          {"count", models.size()},
          {"fetched_at", iso_utc_now()},
          {"models", models}};
}

Json preference_list(const Catalogue& c) {
  Json out = Json::array();
  for (const auto& [_, p] : c.preferences) out.push_back(p);
  return out;
}

// A wire preference: model_id (text), and any of is_hidden, is_favorite
// (booleans), sort_order (number or null), last_used_utc (text or null).
void check_preference(const Json& p) {
  if (!p.is_object() || !p.value("model_id", Json()).is_string() || p["model_id"].get<std::string>().empty())
    bad("each preference needs a model_id text");
  for (const auto& [k, v] : p.items()) {
    if (k == "model_id") continue;
    if ((k == "is_hidden" || k == "is_favorite") && v.is_boolean()) continue;
    if (k == "sort_order" && (v.is_number() || v.is_null())) continue;
    if (k == "last_used_utc" && (v.is_string() || v.is_null())) continue;
    bad("unknown or bad preference member \"" + k + "\"");
  }
}

// Merges the given members over the stored preference (upsert).
void upsert(Catalogue& c, const Json& p) {
  Json& stored = c.preferences[p["model_id"].get<std::string>()];
  if (!stored.is_object()) stored = {{"model_id", p["model_id"]}, {"is_hidden", false}, {"is_favorite", false},
                                     {"sort_order", nullptr}, {"last_used_utc", nullptr}};
  for (const auto& [k, v] : p.items()) stored[k] = v;
}

// --- handlers ---------------------------------------------------------------

void bootstrap(Exchange& x, State& s) {
  const auto tag = s.catalogue.etag();
  x.res.set_header("ETag", tag);
  if (if_none_match(x.req, tag)) {
    x.res.status = 304;
    return;
  }
  x.json(200, s.catalogue.bootstrap);
}

void version(Exchange& x, State& s) { x.json(200, {{"version", s.catalogue.version}}); }

void allowed_models(Exchange& x, State& s) {
  if (!require_bearer(x, s.account)) return;
  x.json(200, s.catalogue.allowed_models.is_null() ? allowed_models_body(s.catalogue, s.account)
                                                   : s.catalogue.allowed_models);
}

void get_preferences(Exchange& x, State& s) {
  if (!require_bearer(x, s.account)) return;
  x.json(200, {{"app", "ovd"}, {"preferences", preference_list(s.catalogue)}});
}

void put_preferences(Exchange& x, State& s) {
  if (!require_bearer(x, s.account)) return;
  const Json body = x.body_json();
  if (!body.is_object() || body.value("app", Json()) != "ovd" || !body.value("preferences", Json()).is_array())
    return x.json(400, {{"error", "send {app: \"ovd\", preferences: [...]}"}});
  try {
    for (const auto& p : body["preferences"]) check_preference(p);
  } catch (const std::invalid_argument& e) {
    return x.json(400, {{"error", e.what()}});
  }
  for (const auto& p : body["preferences"]) upsert(s.catalogue, p);
  x.json(200, {{"app", "ovd"}, {"preferences", preference_list(s.catalogue)}});
}

void touch(Exchange& x, State& s) {
  if (!require_bearer(x, s.account)) return;
  const Json body = x.body_json();
  if (!body.is_object() || body.value("app", Json()) != "ovd" || !body.value("model_id", Json()).is_string() ||
      body["model_id"].get<std::string>().empty())
    return x.json(400, {{"error", "send {app: \"ovd\", model_id}"}});
  upsert(s.catalogue, {{"model_id", body["model_id"]}, {"last_used_utc", iso_utc_now()}});
  x.json(200, s.catalogue.preferences[body["model_id"].get<std::string>()]);
}

// 400 with a plain-text reason below $5 or above $10,000, as the site does.
void create_checkout(Exchange& x, State& s) {
  if (!require_bearer(x, s.account)) return;
  const Json body = x.body_json();
  if (!body.is_object() || !body.value("amount_usd", Json()).is_number())
    return x.text(400, "amount_usd must be a number");
  const double amount = body["amount_usd"].get<double>();
  if (amount < 5) return x.text(400, "The minimum purchase is $5.00.");
  if (amount > 10000) return x.text(400, "The maximum purchase is $10,000.00.");
  const auto n = std::to_string(s.catalogue.checkouts.size() + 1);
  const std::string url = std::string(build::kSiteOrigin) + "/Checkout/Session/cs_standin_" + n;
  s.catalogue.checkouts.push_back({{"amount_usd", amount}, {"url", url}});
  x.json(200, {{"url", url}, {"session_id", "cs_standin_" + n}});
}

}  // namespace

Catalogue::Catalogue() : bootstrap(default_bootstrap()) {}

std::string Catalogue::etag() const {
  const auto h = std::hash<std::string>{}(version + "\n" + bootstrap.dump());
  return "\"catalog-" + std::to_string(h) + "\"";
}

Json Catalogue::snapshot() const {
  Json prefs = Json::array();
  for (const auto& [_, p] : preferences) prefs.push_back(p);
  return {{"bootstrap", bootstrap},     {"etag", etag()},   {"version", version}, {"allowed_models", allowed_models},
          {"customer_type", customer_type}, {"preferences", prefs}, {"checkouts", checkouts}};
}

void Catalogue::seed(const Json& patch) {
  if (!patch.is_object()) bad("catalogue must be an object");
  for (const auto& [name, v] : patch.items()) {
    if (name == "bootstrap" || name == "allowed_models") continue;  // any JSON, sent as given
    if (name == "version") {
      if (!v.is_string() || v.get<std::string>().empty()) bad("catalogue.version must be a non-empty text");
    } else if (name == "customer_type") {
      if (!v.is_null() && v != "api" && v != "credit") bad("catalogue.customer_type must be \"api\", \"credit\" or null");
    } else if (name == "preferences") {
      if (!v.is_array()) bad("catalogue.preferences must be a list");
      for (const auto& p : v) check_preference(p);
    } else {
      bad("unknown catalogue member \"" + name + "\"");
    }
  }
  for (const auto& [name, v] : patch.items()) {
    if (name == "bootstrap") bootstrap = v;
    else if (name == "allowed_models") allowed_models = v;
    else if (name == "version") version = v.get<std::string>();
    else if (name == "customer_type") customer_type = v;
    else if (name == "preferences") {
      preferences.clear();
      for (const auto& p : v) upsert(*this, p);
    }
  }
}

Json default_bootstrap() {
  const auto openai = https(build::kOpenAiHost);
  return {
      {"providers",
       {provider("orva", "OrvaCo", std::string(build::kProxyOrigin), nullptr, "orva_"),
        provider("anthropic", "Anthropic", https(build::kAnthropicHost), "^sk-ant-[A-Za-z0-9_-]+$", "sk-ant-"),
        provider("openai", "OpenAI", openai, nullptr, "sk-"),
        provider("google", "Google", https(build::kGoogleHost) + "/v1beta/openai", "^AIza[0-9A-Za-z_-]{10,}$", nullptr),
        provider("mistral", "Mistral", https(build::kMistralHost), nullptr, nullptr)}},
      {"models",
       {model("gpt-4o-mini", "openai", "GPT-4o mini", 0.00015, 0.0006, "fast", 128000, 16384, {"chat", "fast"}),
        model("gpt-4o", "openai", "GPT-4o", 0.0025, 0.01, "flagship", 128000, 16384, {"chat", "vision"}),
        model("o3-mini", "openai", "o3-mini", 0.0011, 0.0044, "reasoning", 200000, 100000, {"reasoning"}),
        model("claude-3-5-haiku", "anthropic", "Claude 3.5 Haiku", 0.0008, 0.004, "fast", 200000, 8192,
              {"chat", "fast"}),
        model("claude-sonnet-4", "anthropic", "Claude Sonnet 4", 0.003, 0.015, "flagship", 200000, 64000,
              {"chat", "reasoning"}),
        model("gemini-2.0-flash", "google", "Gemini 2.0 Flash", 0.0001, 0.0004, "budget", 1048576, 8192,
              {"chat", "fast", "vision"}),
        model("mistral-large", "mistral", "Mistral Large", 0.002, 0.006, "flagship", 128000, 4096, {"chat"}),
        model("gpt-3.5-turbo", "openai", "GPT-3.5 Turbo", 0.0005, 0.0015, "legacy", 16385, 4096, {"chat"}, true)}},
      {"defaults",
       {{"openai", "gpt-4o-mini"}, {"anthropic", "claude-3-5-haiku"}, {"google", "gemini-2.0-flash"},
        {"mistral", "mistral-large"}}},
      {"categories",
       {{{"code", "chat"}, {"display_name_en", "Chat"}, {"display_name_nb", "Samtale"}},
        {{"code", "fast"}, {"display_name_en", "Fast"}, {"display_name_nb", "Rask"}},
        {{"code", "reasoning"}, {"display_name_en", "Reasoning"}, {"display_name_nb", "Resonnering"}},
        {{"code", "vision"}, {"display_name_en", "Vision"}, {"display_name_nb", "Bilder"}}}},
  };
}

std::vector<Route> catalogue_routes() {
  return {
      {"GET", "account", "/api/catalog/v1/bootstrap", bootstrap},
      {"GET", "account", "/api/catalog/v1/version", version},
      {"GET", "account", "/api/me/allowed-models", allowed_models},
      {"GET", "account", "/api/me/model-preferences", get_preferences},
      {"PUT", "account", "/api/me/model-preferences", put_preferences},
      {"POST", "account", "/api/me/model-preferences/touch", touch},
      {"POST", "account", "/api/checkout/create", create_checkout},
  };
}

}  // namespace ovd::standin
