// The stand-in's own rules, through its two ports as a test sees them: the
// PKCE and token rules of its authority, rotation, queued answers, the log,
// the provider-key registry and the stream endings.
#include <gtest/gtest.h>

#include <future>

#include "billing.hpp"
#include "codec.hpp"
#include "lib/build_config.hpp"
#include "notifications.hpp"
#include "shell.hpp"
#include "standin.hpp"

namespace ovd::standin {
namespace {

using namespace std::chrono_literals;

// The hosts of this build's configuration.
const std::string kSite(build::kSiteHost), kWwwSite = "www." + kSite, kProxy(build::kProxyHost),
                                           kOpenAi(build::kOpenAiHost);

constexpr const char* kVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";  // RFC 7636, appendix B
constexpr const char* kChallenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";

httplib::Params query_of(const std::string& url) {
  httplib::Params p;
  const auto q = url.find('?');
  if (q != std::string::npos) httplib::detail::parse_query_text(url.substr(q + 1), p);
  return p;
}

std::string value(const httplib::Params& p, const std::string& name) {
  auto it = p.find(name);
  return it == p.end() ? "<none>" : it->second;
}

Json jwt_payload(const std::string& jwt) {
  const auto a = jwt.find('.'), b = jwt.find('.', a + 1);
  std::string part = jwt.substr(a + 1, b - a - 1);
  for (char& c : part) c = c == '-' ? '+' : c == '_' ? '/' : c;
  return Json::parse(from_base64(part).value_or(""));
}

class StandinTest : public ::testing::Test {
 protected:
  void SetUp() override { standin_.start(); }

  // One request to the HTTPS side, with Host naming the role's host.
  httplib::Result call(const std::string& method, const std::string& host, const std::string& path,
                       httplib::Headers headers = {}, const std::string& body = "",
                       const std::string& content_type = "application/json") {
    httplib::SSLClient cli("127.0.0.1", standin_.port());
    cli.set_ca_cert_path(testing::TestTls::instance().ca_file.c_str());
    cli.enable_server_certificate_verification(true);
    cli.set_read_timeout(5, 0);
    headers.emplace("Host", host);
    if (method == "GET") return cli.Get(path.c_str(), headers);
    if (method == "DELETE") return cli.Delete(path.c_str(), headers);
    if (method == "PUT") return cli.Put(path.c_str(), headers, body, content_type.c_str());
    return cli.Post(path.c_str(), headers, body, content_type.c_str());
  }

  // One control call; the parsed JSON answer, with its status under "_status".
  Json control(const std::string& method, const std::string& path, const Json& body = Json::object()) {
    httplib::Client cli("127.0.0.1", standin_.control_port());
    auto r = method == "GET"      ? cli.Get(path.c_str())
             : method == "DELETE" ? cli.Delete(path.c_str())
                                  : cli.Post(path.c_str(), body.dump(), "application/json");
    if (!r) return {{"_status", 0}};
    Json out = Json::parse(r->body);
    if (out.is_object()) out["_status"] = r->status;
    return out;
  }

  void script(const std::string& endpoint, const Json& answers) {
    ASSERT_EQ(control("POST", "/scripts", {{"endpoint", endpoint}, {"answers", answers}})["_status"], 200);
  }

  std::string authorize_query(const std::string& challenge = kChallenge) {
    return "/connect/authorize?client_id=ovd-desktop&redirect_uri=http%3A%2F%2Flocalhost%3A19847%2Fcallback"
           "&response_type=code&scope=openid%20profile%20email%20roles%20customer_info%20offline_access&state=s1&nonce="
           "n1"
           "&code_challenge=" +
           challenge + "&code_challenge_method=S256";
  }

  std::string code() {
    auto r = call("GET", kSite, authorize_query());
    return r ? value(query_of(r->get_header_value("Location")), "code") : "";
  }

  httplib::Result token(const std::string& form) {
    return call("POST", kSite, "/connect/token", {}, form + "&client_id=ovd-desktop",
                "application/x-www-form-urlencoded");
  }

  httplib::Result exchange(const std::string& code, const std::string& verifier = kVerifier) {
    return token("grant_type=authorization_code&code=" + code +
                 "&redirect_uri=http%3A%2F%2Flocalhost%3A19847%2Fcallback&code_verifier=" + verifier);
  }

  httplib::Headers bearer(const std::string& t) { return {{"Authorization", "Bearer " + t}}; }

  Standin standin_{{}};
};

TEST(StandinCodec, s256_and_verifier_syntax_follow_rfc_7636) {
  EXPECT_EQ(s256_challenge(kVerifier), kChallenge);
  const struct {
    std::string verifier;
    bool valid;
  } cases[] = {{std::string(42, 'a'), false},  {std::string(43, 'a'), true},        {std::string(128, '~'), true},
               {std::string(129, 'a'), false}, {std::string(42, 'a') + "+", false}, {std::string(42, 'a') + "-", true}};
  for (const auto& c : cases) EXPECT_EQ(is_code_verifier(c.verifier), c.valid) << c.verifier;
}

TEST(HttpsStandinHold, a_held_answer_ends_when_the_client_goes_away) {
  testing::HttpsStandin server;
  std::promise<bool> held;
  server.server().Get("/held", [&](const httplib::Request& req, httplib::Response& res) {
    held.set_value(server.hold(server.connection_socket(req), nullptr));
    res.status = 204;
  });
  server.start();
  httplib::SSLClient cli("127.0.0.1", server.port());
  cli.set_ca_cert_path(testing::TestTls::instance().ca_file.c_str());
  cli.set_read_timeout(0, 300'000);
  EXPECT_FALSE(cli.Get("/held"));  // the client gives up after 300 ms
  auto ended = held.get_future();
  ASSERT_EQ(ended.wait_for(2s), std::future_status::ready);
  EXPECT_FALSE(ended.get());
}

TEST_F(StandinTest, code_flow_checks_pkce_and_issues_tokens_that_the_api_accepts) {
  auto redirect = call("GET", kSite, authorize_query());
  ASSERT_TRUE(redirect);
  EXPECT_EQ(redirect->status, 302);
  const auto location = redirect->get_header_value("Location");
  EXPECT_EQ(location.rfind("http://localhost:19847/callback?code=", 0), 0u) << location;
  EXPECT_EQ(value(query_of(location), "state"), "s1");
  const auto c = value(query_of(location), "code");

  auto wrong = exchange(c, std::string(43, 'x'));
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 400);
  EXPECT_EQ(Json::parse(wrong->body)["error"], "invalid_grant");

  ASSERT_EQ(control("POST", "/state", {{"claims", {{"roles", {"admin"}}}}})["_status"], 200);
  auto ok = exchange(c);
  ASSERT_TRUE(ok);
  ASSERT_EQ(ok->status, 200) << ok->body;
  const Json set = Json::parse(ok->body);
  EXPECT_EQ(set["expires_in"], 3600);
  EXPECT_TRUE(set["refresh_token"].is_string());
  const Json claims = jwt_payload(set["id_token"]);
  EXPECT_EQ(claims["nonce"], "n1");
  EXPECT_EQ(claims["sub"], "standin-user-1");
  EXPECT_EQ(claims["email"], "ada.lovelace@example.com");
  EXPECT_EQ(claims["roles"], Json::array({"admin"}));

  auto again = exchange(c);
  ASSERT_TRUE(again);
  EXPECT_EQ(Json::parse(again->body)["error_description"], "authorization code already used");

  auto signed_out = call("GET", kSite, "/api/me");
  ASSERT_TRUE(signed_out);
  EXPECT_EQ(signed_out->status, 401);
  auto me = call("GET", kSite, "/api/me", bearer(set["access_token"]));
  ASSERT_TRUE(me);
  EXPECT_EQ(me->status, 200);
  EXPECT_EQ(Json::parse(me->body)["email"], "ada.lovelace@example.com");
  auto expired = control("POST", "/tokens", {{"expires_in", 0}});
  EXPECT_EQ(call("GET", kSite, "/api/me", bearer(expired["access_token"]))->status, 401);
}

TEST_F(StandinTest, authorize_modes_shape_the_redirect) {
  const struct {
    Json mode;
    std::string code, state, error, description;
  } cases[] = {
      {{{"mode", "error"}}, "<none>", "s1", "access_denied", "<none>"},
      {{{"mode", "error"}, {"error", "login_required"}, {"error_description", "Sign in first"}},
       "<none>",
       "s1",
       "login_required",
       "Sign in first"},
      {{{"mode", "wrong_state"}}, "code", "standin-wrong-state", "<none>", "<none>"},
      {{{"mode", "no_code"}}, "<none>", "s1", "<none>", "<none>"},
      {{{"mode", "no_state"}}, "code", "<none>", "<none>", "<none>"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(control("POST", "/state", {{"authorize", c.mode}})["_status"], 200) << c.mode;
    auto r = call("GET", kWwwSite, authorize_query());
    ASSERT_TRUE(r);
    const auto q = query_of(r->get_header_value("Location"));
    EXPECT_EQ(value(q, "code") == "<none>" ? "<none>" : "code", c.code) << c.mode;
    EXPECT_EQ(value(q, "state"), c.state) << c.mode;
    EXPECT_EQ(value(q, "error"), c.error) << c.mode;
    EXPECT_EQ(value(q, "error_description"), c.description) << c.mode;
  }
  // Nowhere safe to send the browser: no redirect at all.
  auto foreign =
      call("GET", kSite, "/connect/authorize?client_id=ovd-desktop&redirect_uri=https%3A%2F%2Fevil.example%2F&state=s");
  ASSERT_TRUE(foreign);
  EXPECT_EQ(foreign->status, 400);
  EXPECT_FALSE(foreign->has_header("Location"));
}

TEST_F(StandinTest, refresh_rotates_unless_rotation_is_off) {
  for (bool rotation : {true, false}) {
    ASSERT_EQ(control("POST", "/state", {{"rotation", rotation}})["_status"], 200);
    auto first = exchange(code());
    ASSERT_TRUE(first);
    const std::string r1 = Json::parse(first->body)["refresh_token"];
    auto second = token("grant_type=refresh_token&refresh_token=" + r1);
    ASSERT_TRUE(second);
    ASSERT_EQ(second->status, 200) << second->body;
    const Json set = Json::parse(second->body);
    EXPECT_EQ(set["refresh_token"] == r1, !rotation) << rotation;
    EXPECT_EQ(call("GET", kSite, "/api/me", bearer(set["access_token"]))->status, 200);
    auto reuse = token("grant_type=refresh_token&refresh_token=" + r1);
    ASSERT_TRUE(reuse);
    EXPECT_EQ(reuse->status, rotation ? 400 : 200) << rotation;
    if (rotation) {
      EXPECT_EQ(Json::parse(reuse->body)["error"], "invalid_grant");
    }
  }
}

TEST_F(StandinTest, revocation_voids_the_token_and_answers_200_for_an_unknown_one) {
  const Json set = Json::parse(exchange(code())->body);
  const std::string rt = set["refresh_token"], at = set["access_token"];
  auto revoke = [&](const std::string& form) {
    return call("POST", kSite, "/connect/revocation", {}, form, "application/x-www-form-urlencoded");
  };
  const struct {
    std::string form;
    int status;
    std::string error;
  } refused[] = {
      {"token=" + rt + "&token_type_hint=refresh_token&client_id=other", 401, "invalid_client"},
      {"token_type_hint=refresh_token&client_id=ovd-desktop", 400, "invalid_request"},
  };
  for (const auto& c : refused) {
    auto r = revoke(c.form);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << c.form;
    EXPECT_EQ(Json::parse(r->body)["error"], c.error) << c.form;
  }
  EXPECT_EQ(token("grant_type=refresh_token&refresh_token=" + rt)->status, 200) << "not revoked by a refused request";

  const Json next = Json::parse(exchange(code())->body);
  const std::string rt2 = next["refresh_token"];
  auto ok = revoke("token=" + rt2 + "&token_type_hint=refresh_token&client_id=ovd-desktop");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(ok->body, "");
  auto refused_refresh = token("grant_type=refresh_token&refresh_token=" + rt2);
  EXPECT_EQ(refused_refresh->status, 400);
  EXPECT_EQ(Json::parse(refused_refresh->body)["error"], "invalid_grant");
  // An access token, whatever the hint says; an unknown token is no error.
  EXPECT_EQ(revoke("token=" + at + "&token_type_hint=refresh_token&client_id=ovd-desktop")->status, 200);
  EXPECT_EQ(call("GET", kSite, "/api/me", bearer(at))->status, 401);
  EXPECT_EQ(revoke("token=never-issued&client_id=ovd-desktop")->status, 200);
}

TEST_F(StandinTest, without_offline_access_a_sign_in_gets_no_refresh_token) {
  ASSERT_EQ(control("POST", "/state", {{"offline_access", false}})["_status"], 200);
  auto r = exchange(code());
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  const Json set = Json::parse(r->body);
  EXPECT_FALSE(set.contains("refresh_token"));
  EXPECT_EQ(set["scope"], "openid profile email roles customer_info");
  EXPECT_EQ(call("GET", kSite, "/api/me", bearer(set["access_token"]))->status, 200);
  EXPECT_FALSE(control("POST", "/tokens", {{"offline_access", false}}).contains("refresh_token"));
  EXPECT_EQ(control("GET", "/state")["offline_access"], false);
  EXPECT_EQ(control("POST", "/state", {{"offline_access", "no"}})["_status"], 400);
}

TEST_F(StandinTest, queued_answers_play_in_order_then_the_default_handler_answers) {
  script("GET account /api/health",
         {{{"status", 503}, {"json", {{"down", true}}}, {"times", 2}}, {{"status", 500}, {"body", "boom"}}});
  script("GET * /api/health", {{{"status", 418}, {"when", {{"query", {{"who", "me"}}}}}}});
  script("GET public.example /page", {{{"body", "<p>hi</p>"}, {"content_type", "text/html"}, {"forever", true}}});
  script("GET account /tokens", {{{"etag", "\"v1\""}, {"json", {{"a", 1}}}, {"forever", true}}});
  EXPECT_EQ(control("GET", "/scripts")["GET account /api/health"][0]["plays_left"], 2);

  const auto get = [&](const std::string& host, const std::string& path, httplib::Headers h = {}) {
    auto r = call("GET", host, path, std::move(h));
    return r ? std::to_string(r->status) + " " + r->body : std::string("no answer");
  };
  EXPECT_EQ(get(kSite, "/api/health?who=me"), "503 {\"down\":true}");  // the exact role comes first
  EXPECT_EQ(get(kSite, "/api/health"), "503 {\"down\":true}");
  EXPECT_EQ(get(kSite, "/api/health"), "500 boom");
  EXPECT_EQ(get(kSite, "/api/health"), "200 {\"status\":\"ok\"}");
  EXPECT_EQ(get(kProxy, "/api/health"), "404 Not found");
  EXPECT_EQ(get(kProxy, "/api/health?who=me"), "418 ");
  EXPECT_EQ(get("public.example", "/page"), "200 <p>hi</p>");
  EXPECT_EQ(get("public.example", "/page"), "200 <p>hi</p>");
  EXPECT_EQ(get("other.example", "/page"), "404 Not found");
  EXPECT_EQ(get(kSite, "/tokens"), "200 {\"a\":1}");
  EXPECT_EQ(get(kSite, "/tokens", {{"If-None-Match", "W/\"v0\", \"v1\""}}), "304 ");
  EXPECT_EQ(control("GET", "/scripts").count("GET account /api/health"), 0u);

  script("GET account /api/health", {{{"status", 500}}});
  ASSERT_EQ(
      control(
          "POST", "/scripts",
          {{"endpoint", "GET account /api/health"}, {"answers", {{{"status", 502}}}}, {"replace", true}})["_status"],
      200);
  EXPECT_EQ(get(kSite, "/api/health"), "502 ");
  script("GET account /api/health", {{{"drop", true}}, {{"delay_ms", 200}, {"pass", true}}});
  EXPECT_EQ(get(kSite, "/api/health"), "no answer");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(get(kSite, "/api/health"), "200 {\"status\":\"ok\"}");
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
}

TEST_F(StandinTest, bad_scripts_are_refused_naming_the_fault_and_queue_nothing) {
  const struct {
    Json body;
    std::string error;
  } cases[] = {
      {{{"endpoint", "GET /x"}}, "an endpoint is \"METHOD role /path\", got \"GET /x\""},
      {{{"endpoint", "GET account /x?y=1"}},
       "an endpoint is \"METHOD role /path\" (no query), got \"GET account /x?y=1\""},
      {{{"endpoint", "GET account /x"}, {"answers", {{{"stauts", 200}}}}}, "unknown member \"stauts\" in an answer"},
      {{{"endpoint", "GET account /x"}, {"answers", {{{"status", 99}}}}},
       "status must be a whole number from 100 to 599"},
      {{{"endpoint", "GET account /x"}, {"answers", {{{"hang", true}, {"drop", true}}}}},
       "at most one of stream, pass, hang, drop"},
      {{{"endpoint", "GET account /x"}, {"answers", {{{"stream", {{"end", "later"}}}}}}},
       "stream.end must be \"done\", \"close\", \"drop\" or \"hang\""},
      {{{"endpoint", "GET account /x"}, {"answers", {{{"body", "a"}, {"json", 1}}}}},
       "at most one of body, json, body_base64"},
      {{{"endpoint", "GET account /x"}, {"answers", {{{"status", 200}}, {{"times", 0}}}}},
       "times must be a whole number from 1"},
      {{{"endpoint", "GET proxy /x"}, {"answers", Json::parse(R"([{"stream":{"pieces":[{"data":"{}","stamp":true}]}}])")}},
       "only a text piece can be stamped"},
  };
  for (const auto& c : cases) {
    const Json r = control("POST", "/scripts", c.body);
    EXPECT_EQ(r["_status"], 400) << c.body;
    EXPECT_EQ(r.value("error", ""), c.error) << c.body;
  }
  EXPECT_EQ(control("GET", "/scripts").size(), 1u);  // only "_status"
  EXPECT_EQ(control("POST", "/state", {{"balance", "lots"}})["error"], "balance must be a number");
}

TEST_F(StandinTest, log_holds_role_path_query_lower_case_headers_and_body) {
  auto r = call("POST", kProxy, "/v1/chat/completions?trace=1%202",
                {{"X-Orva-Key", kDefaultOrvaKey}, {"Idempotency-Key", "k-1"}},
                R"({"model":"m","messages":[{"role":"user","content":"hi there"}]})");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  const Json log = control("GET", "/requests");
  ASSERT_EQ(log.size(), 1u);
  const Json& e = log[0];
  EXPECT_EQ(e["method"], "POST");
  EXPECT_EQ(e["host"], kProxy);
  EXPECT_EQ(e["role"], "proxy");
  EXPECT_EQ(e["path"], "/v1/chat/completions");
  EXPECT_EQ(e["query"], "trace=1%202");
  EXPECT_EQ(e["endpoint"], "POST proxy /v1/chat/completions");
  EXPECT_EQ(e["headers"]["x-orva-key"], kDefaultOrvaKey);
  EXPECT_EQ(e["headers"]["idempotency-key"], "k-1");
  EXPECT_FALSE(e["headers"].contains("remote_addr"));
  EXPECT_EQ(Json::parse(e["body"].get<std::string>())["model"], "m");
  control("DELETE", "/requests");
  EXPECT_TRUE(control("GET", "/requests").empty());
}

TEST_F(StandinTest, proxy_wants_the_accounts_key_and_reports_usage_headers) {
  const std::string body = R"({"model":"m","messages":[{"role":"user","content":"hi"}]})";
  auto wrong = call("POST", kProxy, "/v1/chat/completions", {{"X-Orva-Key", "stale"}}, body);
  ASSERT_TRUE(wrong);
  EXPECT_EQ(wrong->status, 401);
  EXPECT_EQ(Json::parse(wrong->body)["error"]["code"], "invalid_orva_key");
  EXPECT_FALSE(wrong->has_header("X-Orva-Tokens-Saved"));
  auto none = call("POST", kProxy, "/v1/chat/completions", {}, body);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 401);
  EXPECT_EQ(none->body.find("invalid_orva_key"), std::string::npos);
  auto ok = call("POST", kProxy, "/v1/chat/completions", {{"X-Orva-Key", kDefaultOrvaKey}}, body);
  ASSERT_TRUE(ok);
  EXPECT_EQ(Json::parse(ok->body)["choices"][0]["message"]["content"], "hi");
  EXPECT_EQ(ok->get_header_value("X-Orva-Tokens-Saved"), "40");
  EXPECT_EQ(ok->get_header_value("X-Orva-QRN-Source"), "m");
  auto provider = call("POST", kOpenAi, "/v1/chat/completions", {{"Authorization", "Bearer sk-x"}}, body);
  ASSERT_TRUE(provider);
  EXPECT_EQ(provider->status, 200);
  EXPECT_FALSE(provider->has_header("X-Orva-Tokens-Saved"));
  script("POST proxy /v1/chat/completions",
         {{{"status", 429}, {"headers", {{"Retry-After", "30"}}}, {"json", {{"error", {{"message", "slow down"}}}}}},
          {{"json", {{"ok", 1}}}, {"headers", {{"X-Orva-Tokens-Saved", "7"}, {"X-Orva-Tier", nullptr}}}}});
  auto limited = call("POST", kProxy, "/v1/chat/completions", {{"X-Orva-Key", "stale"}}, body);
  ASSERT_TRUE(limited);
  EXPECT_EQ(limited->status, 429);
  EXPECT_EQ(limited->get_header_value("Retry-After"), "30");
  EXPECT_FALSE(limited->has_header("X-Orva-Tokens-Saved"));
  auto scripted = call("POST", kProxy, "/v1/chat/completions", {}, body);
  ASSERT_TRUE(scripted);
  EXPECT_EQ(scripted->get_header_value("X-Orva-Tokens-Saved"), "7");
  EXPECT_FALSE(scripted->has_header("X-Orva-Tier"));
  EXPECT_EQ(scripted->get_header_value("X-Orva-Recall-Count"), "1");
}

TEST_F(StandinTest, provider_key_registry_keeps_prefixes_only) {
  const auto t = control("POST", "/tokens")["access_token"].get<std::string>();
  const std::string path = "/api/me/provider-keys";
  const std::string secret = "sk-ant-api03-very-secret-part";
  auto created = call("POST", kSite, path, bearer(t), Json{{"provider", "anthropic"}, {"key", secret}}.dump());
  ASSERT_TRUE(created);
  EXPECT_EQ(created->status, 201);
  EXPECT_EQ(Json::parse(created->body)["keyPrefix"], "sk-ant-a\u2026");
  EXPECT_EQ(call("POST", kSite, path, bearer(t), Json{{"provider", "anthropic"}, {"key", "x"}}.dump())->status, 409);
  auto off = call("PUT", kSite, path + "/anthropic", bearer(t), R"({"active":false})");
  ASSERT_TRUE(off);
  EXPECT_EQ(Json::parse(off->body)["active"], false);
  auto tested = call("POST", kSite, path + "/anthropic/test", bearer(t));
  ASSERT_TRUE(tested);
  EXPECT_EQ(Json::parse(tested->body)["ok"], true);
  const Json listed = Json::parse(call("GET", kSite, path, bearer(t))->body);
  ASSERT_EQ(listed["keys"].size(), 1u);
  EXPECT_EQ(listed["keys"][0]["lastTestStatus"], "ok");
  EXPECT_EQ(control("GET", "/state").dump().find("very-secret"), std::string::npos);
  EXPECT_EQ(call("DELETE", kSite, path + "/anthropic", bearer(t))->status, 204);
  EXPECT_EQ(call("DELETE", kSite, path + "/anthropic", bearer(t))->status, 404);
  EXPECT_EQ(call("GET", kSite, path)->status, 401);
}

TEST_F(StandinTest, preference_pushes_land_in_the_profile) {
  const auto t = control("POST", "/tokens")["access_token"].get<std::string>();
  const struct {
    std::string path, body;
    int status;
  } cases[] = {
      {"/api/me/theme", R"({"theme":"light"})", 200},         {"/api/me/theme", R"({"theme":"blue"})", 400},
      {"/api/me/culture", R"({"culture":"nb-NO"})", 200},     {"/api/me/currency", R"({"currency":"NOK"})", 200},
      {"/api/me/currency", R"({"currency":"nok"})", 400},     {"/api/me/api-settings", R"({"apiMode":"own-key"})", 200},
      {"/api/me/api-settings", R"({"useProxy":"yes"})", 400}, {"/api/me/api-settings", "{}", 400},
  };
  for (const auto& c : cases) EXPECT_EQ(call("PUT", kSite, c.path, bearer(t), c.body)->status, c.status) << c.body;
  const Json me = Json::parse(call("GET", kSite, "/api/me", bearer(t))->body);
  EXPECT_EQ(me["preferredTheme"], "light");
  EXPECT_EQ(me["preferredCulture"], "nb-NO");
  EXPECT_EQ(me["preferredCurrency"], "NOK");
  EXPECT_EQ(me["apiMode"], "own-key");
  EXPECT_EQ(me["useProxy"], true);
}

TEST_F(StandinTest, catalogue_revalidates_by_its_entity_tag_and_changes_it_with_a_seed) {
  const std::string path = "/api/catalog/v1/bootstrap?app=ovd";
  auto first = call("GET", kSite, path);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 200);
  const auto tag = first->get_header_value("ETag");
  EXPECT_FALSE(tag.empty());
  EXPECT_GE(Json::parse(first->body)["models"].size(), 8u);
  EXPECT_EQ(call("GET", kSite, path, {{"If-None-Match", tag}})->status, 304);
  EXPECT_EQ(Json::parse(call("GET", kSite, "/api/catalog/v1/version")->body)["version"], "1");
  ASSERT_EQ(control("POST", "/state", {{"catalogue", {{"version", "2"}}}})["_status"], 200);
  EXPECT_EQ(Json::parse(call("GET", kSite, "/api/catalog/v1/version")->body)["version"], "2");
  auto changed = call("GET", kSite, path, {{"If-None-Match", tag}});
  EXPECT_EQ(changed->status, 200);
  EXPECT_NE(changed->get_header_value("ETag"), tag);
  // A bad catalogue member changes nothing, the account included.
  auto refused = control("POST", "/state", {{"balance", 3}, {"catalogue", {{"version", 2}}}});
  EXPECT_EQ(refused["_status"], 400);
  EXPECT_EQ(control("GET", "/state")["profile"]["credits"]["balance"], 25.0);
}

TEST_F(StandinTest, allowed_models_serve_both_readers_and_follow_the_registry_in_own_key_mode) {
  const auto t = control("POST", "/tokens")["access_token"].get<std::string>();
  const std::string path = "/api/me/allowed-models?app=ovd";
  EXPECT_EQ(call("GET", kSite, path)->status, 401);
  Json credit = Json::parse(call("GET", kSite, path, bearer(t))->body);
  EXPECT_EQ(credit["customer_type"], "credit");
  const auto find = [](const Json& body, const std::string& id) {
    for (const auto& m : body["models"])
      if (m["id"] == id) return m;
    return Json();
  };
  EXPECT_EQ(find(credit, "gpt-4o")["available_for_user"], true);
  EXPECT_EQ(find(credit, "gpt-4o")["provider_name"], "OpenAI");
  EXPECT_EQ(find(credit, "gpt-3.5-turbo")["unavailable_reason"], "deprecated");
  ASSERT_EQ(control("POST", "/state",
                    {{"profile", {{"apiMode", "own-key"}}},
                     {"provider_keys", {{{"provider", "openai"}, {"key", "sk-proj-1234567890"}}}}})["_status"],
            200);
  Json api = Json::parse(call("GET", kSite, path, bearer(t))->body);
  EXPECT_EQ(api["customer_type"], "api");
  EXPECT_EQ(find(api, "gpt-4o")["available_for_user"], true);
  EXPECT_EQ(find(api, "claude-sonnet-4")["unavailable_reason"], "no_provider_key");
}

TEST_F(StandinTest, model_preferences_upsert_and_a_touch_sets_the_last_use) {
  const auto t = control("POST", "/tokens")["access_token"].get<std::string>();
  const std::string path = "/api/me/model-preferences";
  auto put = [&](const Json& prefs) {
    return call("PUT", kSite, path, bearer(t), Json{{"app", "ovd"}, {"preferences", prefs}}.dump());
  };
  EXPECT_EQ(put({{{"model_id", "gpt-4o"}, {"is_favorite", true}, {"sort_order", 2}}})->status, 200);
  EXPECT_EQ(put({{{"model_id", "gpt-4o"}, {"is_hidden", true}}})->status, 200);
  EXPECT_EQ(put({{{"model_id", "gpt-4o"}, {"colour", "red"}}})->status, 400);
  ASSERT_EQ(call("POST", kSite, path + "/touch", bearer(t), R"({"app":"ovd","model_id":"gpt-4o"})")->status, 200);
  const Json got = Json::parse(call("GET", kSite, path + "?app=ovd", bearer(t))->body);
  ASSERT_EQ(got["preferences"].size(), 1u);
  const Json& p = got["preferences"][0];
  EXPECT_EQ(p["is_favorite"], true);
  EXPECT_EQ(p["is_hidden"], true);
  EXPECT_EQ(p["sort_order"], 2);
  EXPECT_TRUE(p["last_used_utc"].is_string());
}

TEST_F(StandinTest, notification_preferences_start_at_the_defaults_and_keep_a_put_of_all_four) {
  const auto t = control("POST", "/tokens")["access_token"].get<std::string>();
  const std::string path = "/api/me/notification-preferences";
  EXPECT_EQ(call("GET", kSite, path)->status, 401);
  EXPECT_EQ(Json::parse(call("GET", kSite, path, bearer(t))->body), default_notification_preferences());
  const std::string saved = R"({"emailWarn":false,"emailCritical":true,"emailEmpty":false,"emailBonusHalfBurned":true})";
  for (const char* bad : {R"({"emailWarn":false})", R"({"emailWarn":"no","emailCritical":true,"emailEmpty":true,"emailBonusHalfBurned":true})",
                          R"({"emailWarn":false,"emailCritical":true,"emailEmpty":false,"emailBonusHalfBurned":true,"sms":true})", "[]"})
    EXPECT_EQ(call("PUT", kSite, path, bearer(t), bad)->status, 400) << bad;
  EXPECT_EQ(call("PUT", kSite, path, {}, saved)->status, 401);
  EXPECT_EQ(Json::parse(call("GET", kSite, path, bearer(t))->body), default_notification_preferences());
  auto put = call("PUT", kSite, path, bearer(t), saved);
  ASSERT_TRUE(put);
  EXPECT_EQ(put->status, 200);
  EXPECT_EQ(Json::parse(put->body), Json::parse(saved));
  EXPECT_EQ(Json::parse(call("GET", kSite, path, bearer(t))->body), Json::parse(saved));
  control("POST", "/reset");
  const auto again = control("POST", "/tokens")["access_token"].get<std::string>();
  EXPECT_EQ(Json::parse(call("GET", kSite, path, bearer(again))->body), default_notification_preferences());
}

TEST_F(StandinTest, checkout_answers_an_address_within_the_limits_and_plain_text_outside) {
  const auto t = control("POST", "/tokens")["access_token"].get<std::string>();
  const std::string path = "/api/checkout/create";
  auto ok = call("POST", kSite, path, bearer(t), R"({"amount_usd":12.5})");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(Json::parse(ok->body)["url"].get<std::string>().rfind(std::string(build::kSiteOrigin), 0), 0u);
  auto low = call("POST", kSite, path, bearer(t), R"({"amount_usd":4.99})");
  EXPECT_EQ(low->status, 400);
  EXPECT_EQ(low->body, "The minimum purchase is $5.00.");
  EXPECT_EQ(control("GET", "/state")["catalogue"]["checkouts"][0]["amount_usd"], 12.5);
}

TEST_F(StandinTest, account_status_and_customer_type_answer_the_signed_in_account) {
  const auto t = control("POST", "/tokens")["access_token"].get<std::string>();
  EXPECT_EQ(call("GET", kSite, "/api/me/account-status")->status, 401);
  EXPECT_EQ(Json::parse(call("GET", kSite, "/api/me/account-status", bearer(t))->body), default_account_status());
  const Json owing = {{"arrears_usd", 30}, {"suspended", true}};
  control("POST", "/state", {{"profile", {{"accountStatus", owing}}}});
  EXPECT_EQ(Json::parse(call("GET", kSite, "/api/me/account-status", bearer(t))->body), owing);

  EXPECT_EQ(call("PUT", kSite, "/api/me/customer-type", bearer(t), R"({"customer_type":"api"})")->status, 200);
  EXPECT_EQ(call("PUT", kSite, "/api/me/customer-type", bearer(t), R"({"customer_type":"free"})")->status, 400);
  EXPECT_EQ(call("PUT", kSite, "/api/me/customer-type", {}, R"({"customer_type":"credit"})")->status, 401);
  EXPECT_EQ(Json::parse(call("GET", kSite, "/api/me", bearer(t))->body)["customerType"], "api");
}

TEST_F(StandinTest, seeded_billing_settings_carry_the_accounts_customer_type) {
  const auto t = control("POST", "/tokens")["access_token"].get<std::string>();
  const std::string path = "/api/me/billing-settings";
  EXPECT_EQ(call("GET", kSite, path)->status, 401);
  // Not deployed until seeded.
  EXPECT_EQ(call("GET", kSite, path, bearer(t))->status, 404);
  control("POST", "/state", {{"billing_settings", Json::object()}});
  auto settings = [&] { return Json::parse(call("GET", kSite, path, bearer(t))->body); };
  Json b = settings();
  EXPECT_EQ(b["autotopup_amount_usd"], 15);
  EXPECT_EQ(b["customer_type"], "credit");
  EXPECT_EQ(b["savings_share_customer"], 0.6);
  EXPECT_FALSE(b.contains("balance_critical_threshold_usd"));
  control("POST", "/state", {{"profile", {{"apiMode", "own-key"}}}});
  EXPECT_EQ(settings()["customer_type"], "api");
  // A stored customer type wins over the payment mode.
  call("PUT", kSite, "/api/me/customer-type", bearer(t), R"({"customer_type":"credit"})");
  EXPECT_EQ(settings()["customer_type"], "credit");
  EXPECT_EQ(control("POST", "/state", {{"billing_settings", 3}})["_status"], 400);
  control("POST", "/state", {{"billing_settings", {{"balance_critical_threshold_usd", 1}, {"savings_share_customer", nullptr}}}});
  b = settings();
  EXPECT_EQ(b["balance_critical_threshold_usd"], 1);
  EXPECT_FALSE(b.contains("savings_share_customer"));
  EXPECT_EQ(b["savings_share_orvaco"], 0.4);
  control("POST", "/state", {{"billing_settings", nullptr}});
  EXPECT_EQ(call("GET", kSite, path, bearer(t))->status, 404);
}

TEST_F(StandinTest, automatic_top_up_switches_on_only_after_a_purchase) {
  const auto t = control("POST", "/tokens")["access_token"].get<std::string>();
  const std::string path = "/api/me/autotopup";
  EXPECT_EQ(call("PUT", kSite, path, {}, R"({"enabled":false})")->status, 401);
  EXPECT_EQ(Json::parse(call("GET", kSite, path, bearer(t))->body), default_autotopup());
  auto on = call("PUT", kSite, path, bearer(t), R"({"enabled":true})");
  EXPECT_EQ(on->status, 409);
  EXPECT_EQ(Json::parse(on->body)["error"], "no_prior_purchase");
  for (const char* body : {R"({"enabled":"yes"})", "{}", "[]", ""})
    EXPECT_EQ(call("PUT", kSite, path, bearer(t), body)->status, 400) << body;
  EXPECT_EQ(call("PUT", kSite, path, bearer(t), R"({"enabled":false})")->status, 200);
  control("POST", "/state", {{"autotopup", {{"last_purchase_usd", 25}}}});
  EXPECT_EQ(call("PUT", kSite, path, bearer(t), R"({"enabled":true})")->status, 200);
  const Json state = Json::parse(call("GET", kSite, path, bearer(t))->body);
  EXPECT_EQ(state["enabled"], true);
  EXPECT_EQ(state["trigger_usd"], 5);
  EXPECT_EQ(control("GET", "/state")["autotopup"]["last_purchase_usd"], 25);
}

TEST_F(StandinTest, a_refund_gives_back_the_balance_less_the_bonus_and_lowers_the_balance) {
  const auto t = control("POST", "/tokens")["access_token"].get<std::string>();
  const std::string path = "/api/refund/request";
  EXPECT_EQ(call("POST", kSite, path, {}, "{}")->status, 401);
  // The default profile holds 25 with a bonus of 5: 20 are refundable.
  for (const char* body : {R"({"amount_usd":20.01})", R"({"amount_usd":0})", R"({"amount_usd":"5"})", "[]"})
    EXPECT_EQ(call("POST", kSite, path, bearer(t), body)->status, 400) << body;
  auto part = call("POST", kSite, path, bearer(t), R"({"amount_usd":5})");
  ASSERT_EQ(part->status, 200);
  EXPECT_EQ(Json::parse(part->body)["amount_usd"], 5.0);
  auto rest = call("POST", kSite, path, bearer(t), "");
  ASSERT_EQ(rest->status, 200);
  const Json reply = Json::parse(rest->body);
  EXPECT_EQ(reply["amount_usd"], 15.0);
  EXPECT_EQ(reply["refund_id"], "standin-refund-2");
  EXPECT_EQ(reply["status"], "pending");
  const Json me = Json::parse(call("GET", kSite, "/api/me", bearer(t))->body);
  EXPECT_EQ(me["credits"]["balance"], 5.0);
  EXPECT_EQ(me["credits"]["totalAvailableUsd"], 10.0);
  auto none = call("POST", kSite, path, bearer(t), "{}");
  EXPECT_EQ(none->status, 409);
  EXPECT_EQ(Json::parse(none->body)["error"], "nothing_refundable");
  EXPECT_EQ(control("GET", "/state")["refunds"].size(), 2u);
  EXPECT_DOUBLE_EQ(refundable_usd({{"credits", {{"balance", 3}, {"bonusRemainingUsd", 4}}}}), 0);
}

TEST_F(StandinTest, streams_end_as_scripted_and_a_reset_cuts_held_answers) {
  script("GET proxy /s", {{{"stream", {{"pieces", {"a", {{"data", "{\"x\":1}"}}, {{"raw", ": note\n\n"}}}}}}},
                          {{"stream", {{"pieces", {"a"}}, {"end", "close"}}}},
                          {{"stream", {{"pieces", {"a"}}, {"end", "drop"}}}}});
  auto done = call("GET", kProxy, "/s");
  ASSERT_TRUE(done);
  EXPECT_EQ(done->get_header_value("Content-Type"), "text/event-stream");
  EXPECT_EQ(done->get_header_value("X-Orva-Tokens-Saved"), "40");
  EXPECT_NE(done->body.find("\"content\":\"a\""), std::string::npos);
  EXPECT_NE(done->body.find("data: {\"x\":1}\n\n: note\n\ndata: [DONE]\n\n"), std::string::npos) << done->body;
  // A stamped piece says when it was written, by the wall clock.
  script("GET proxy /stamped", {{{"stream", {{"pieces", {{{"text", "b"}, {"stamp", true}}}}}}}});
  const auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  auto stamped = call("GET", kProxy, "/stamped");
  ASSERT_TRUE(stamped);
  const auto data = stamped->body.substr(6, stamped->body.find("\n\n") - 6);
  const auto sent = Json::parse(data)["sent_at_ms"].get<std::int64_t>();
  EXPECT_GE(sent, before);
  EXPECT_LT(sent - before, 10'000);
  EXPECT_EQ(Json::parse(data)["choices"][0]["delta"]["content"], "b");

  auto closed = call("GET", kProxy, "/s");
  ASSERT_TRUE(closed);
  EXPECT_EQ(closed->body.find("[DONE]"), std::string::npos);
  EXPECT_FALSE(call("GET", kProxy, "/s"));

  // Held answers end when a reset comes, however long they were meant to last.
  for (const Json& answer : {Json{{"hang", true}}, Json{{"stream", {{"pieces", {"a"}}, {"end", "hang"}}}}}) {
    script("GET proxy /held", Json::array({answer}));
    auto held = std::async(std::launch::async, [&] { return call("GET", kProxy, "/held"); });
    while (control("GET", "/requests").empty()) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(held.wait_for(300ms), std::future_status::timeout) << answer;
    const auto start = std::chrono::steady_clock::now();
    control("POST", "/reset");
    EXPECT_FALSE(held.get()) << answer;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << answer;
  }
}

}  // namespace
}  // namespace ovd::standin
