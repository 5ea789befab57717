/*
 * Plays an account server for tests: it signs a client in, hands out and refuses tokens, and
 * serves the profile and provider-key endpoints behind them. Handlers share one Account inside
 * State: authorize() records a code, token() exchanges it through Account::issue(), and issue()
 * fills the maps that accepts() and require_bearer() consult on later requests. seed() rewrites
 * the same state to set up a scenario and snapshot() reads it back as JSON. Nothing here locks, so
 * concurrent calls on one Account need to be serialised by the caller.
 */
#include "account.hpp"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <stdexcept>

#include "billing.hpp"
#include "codec.hpp"
#include "lib/build_config.hpp"
#include "standin.hpp"

namespace ovd::standin {
namespace {

using Clock = std::chrono::system_clock;

// Never returns, which lets seed() treat each check as a guard and go on to use the value as
// having the right type.
[[noreturn]] void bad(const std::string& what) { throw std::invalid_argument(what); }

// Whole seconds in UTC, such as 2025-03-01T09:00:00Z. That is 20 characters and a terminator, well
// within the buffer; gmtime_r fills the local tm instead of a shared static one.
std::string iso_utc(Clock::time_point t) {
  const std::time_t s = Clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&s, &tm);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return out;
}

long long unix_seconds(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

// Query strings and form bodies share one encoding, so authorize() passes its query here and
// token() and revoke() pass their bodies.
httplib::Params form(const std::string& text) {
  httplib::Params p;
  httplib::detail::parse_query_text(text, p);
  return p;
}

// A missing parameter and an empty one both come back as empty text, so callers test only for
// empty.
std::string param(const httplib::Params& p, const std::string& name) {
  auto it = p.find(name);
  return it == p.end() ? std::string() : it->second;
}

// The space-separated scope without one of its values.
std::string without_scope(const std::string& scope, const std::string& value) {
  std::string out;
  std::size_t at = 0;
  // With "openid offline_access profile" and "offline_access" this yields "openid profile". The
  // last part ends at size(), which sets at to size() + 1 and ends the loop; empty parts from
  // doubled or trailing spaces are skipped, so the result is always single-spaced.
  while (at <= scope.size()) {
    const auto end = std::min(scope.find(' ', at), scope.size());
    const auto part = scope.substr(at, end - at);
    if (!part.empty() && part != value) out += (out.empty() ? "" : " ") + part;
    at = end + 1;
  }
  return out;
}

// Always status 400. revoke() writes its unknown-client answer itself because that one is a 401.
void oauth_error(Exchange& x, const std::string& error, const std::string& description) {
  x.json(400, {{"error", error}, {"error_description", description}});
}

// The pointer refers to an element inside provider_keys, so it must not be kept across anything
// that adds, erases or replaces records. Null means that no record has this provider.
Json* find_provider_key(Account& a, const std::string& provider) {
  for (auto& r : a.provider_keys)
    if (r.value("provider", "") == provider) return &r;
  return nullptr;
}

// The tested and balance fields start as null rather than absent, so every record has the same
// members from the start. Both timestamps come from one clock reading and are equal on a new
// record.
Json new_provider_record(const std::string& provider, const std::string& prefix) {
  const auto now = iso_utc(Clock::now());
  return {{"provider", provider},
          {"keyPrefix", prefix},
          {"active", true},
          {"lastTestedAt", nullptr},
          {"lastTestStatus", nullptr},
          {"balanceUsd", nullptr},
          {"balanceCheckedAt", nullptr},
          {"balanceStatus", nullptr},
          {"createdAt", now},
          {"updatedAt", now}};
}

// --- /connect --------------------------------------------------------------

void authorize(Exchange& x, State& s) {
  Account& a = s.account;
  const auto q = form(x.target.query);
  // Without a valid client and redirect address there is nowhere safe to
  // send the browser: answer here (RFC 6749, 4.1.2.1).
  if (param(q, "client_id") != kClientId) return x.text(400, "invalid_client: unknown client_id");
  const auto redirect = param(q, "redirect_uri");
  if (redirect != kRedirectUri) return x.text(400, "invalid_request: redirect_uri is not registered");
  const auto state = param(q, "state");
  std::vector<std::pair<std::string, std::string>> out;
  // Only collects the parameters. Errors and successes then leave through the same redirect below,
  // and the caller's state is echoed only if it sent one.
  auto fail = [&](const std::string& error, const std::string& description) {
    out.emplace_back("error", error);
    if (!description.empty()) out.emplace_back("error_description", description);
    if (!state.empty()) out.emplace_back("state", state);
  };
  // The request's own faults are reported before the configured "error" mode applies, so a
  // malformed request gets its specific error in every mode.
  if (param(q, "response_type") != "code") fail("unsupported_response_type", "response_type must be code");
  else if (param(q, "code_challenge").empty()) fail("invalid_request", "code_challenge is required");
  else if (param(q, "code_challenge_method") != "S256") fail("invalid_request", "code_challenge_method must be S256");
  else if (a.authorize.mode == "error") fail(a.authorize.error, a.authorize.error_description);
  else {
    // The counter is shared with the tokens from issue(), so no two generated texts end in the
    // same number within one Account.
    const std::string code = "standin-code-" + a.run_tag + "-" + std::to_string(++a.issued);
    // Keeps what token() needs later: the redirect address and challenge to compare, and the nonce
    // and scope to put into the reply.
    a.codes[code] = {redirect, param(q, "code_challenge"), param(q, "nonce"), param(q, "scope"), false};
    // In "no_code" mode the grant is still recorded and shows up in snapshot(), but the browser is
    // sent back without the code.
    if (a.authorize.mode != "no_code") out.emplace_back("code", code);
    if (a.authorize.mode == "wrong_state") out.emplace_back("state", "standin-wrong-state");
    else if (a.authorize.mode != "no_state" && !state.empty()) out.emplace_back("state", state);
  }
  std::string location = redirect;
  char sep = '?';
  for (const auto& [k, v] : out) {
    location += sep + k + "=" + httplib::detail::encode_query_param(v);
    sep = '&';
  }
  x.res.status = 302;
  x.res.set_header("Location", location);
  x.res.set_content("<!doctype html><title>Redirecting</title><a href=\"" + location + "\">Continue</a>",
                    "text/html; charset=utf-8");
}

void token(Exchange& x, State& s) {
  Account& a = s.account;
  // Matches only the start of the header, so a trailing "; charset=utf-8" is accepted.
  if (x.req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0)
    return oauth_error(x, "invalid_request", "the body must be application/x-www-form-urlencoded");
  const auto f = form(x.req.body);
  if (param(f, "client_id") != kClientId) return oauth_error(x, "invalid_client", "unknown client_id");
  const auto grant = param(f, "grant_type");
  if (grant == "authorization_code") {
    auto it = a.codes.find(param(f, "code"));
    if (it == a.codes.end()) return oauth_error(x, "invalid_grant", "unknown authorization code");
    CodeGrant& c = it->second;
    // Used codes stay in the map, which is what separates "already used" from "unknown" when a
    // code is presented twice.
    if (c.used) return oauth_error(x, "invalid_grant", "authorization code already used");
    if (param(f, "redirect_uri") != c.redirect_uri)
      return oauth_error(x, "invalid_grant", "redirect_uri does not match");
    const auto verifier = param(f, "code_verifier");
    if (!is_code_verifier(verifier))
      return oauth_error(x, "invalid_grant", "code_verifier must be 43 to 128 unreserved characters");
    // The stored challenge was sent at authorize time; hashing the verifier must reproduce it,
    // which ties the exchange to the client that began the sign-in.
    if (s256_challenge(verifier) != c.code_challenge)
      return oauth_error(x, "invalid_grant", "code_verifier does not match the code_challenge");
    // Marked only after every check has passed, so an attempt with a wrong verifier or redirect
    // address does not use up the code.
    c.used = true;
    // The padding spaces make this a whole-word search: "openid offline_access" matches, while
    // "offline_access_x" does not.
    const bool asked = (" " + c.scope + " ").find(" offline_access ") != std::string::npos;
    // A provider that grants no offline access drops the scope: no refresh token.
    const auto granted = a.offline_access ? c.scope : without_scope(c.scope, "offline_access");
    return x.json(200, a.issue(a.claims, granted, c.nonce, asked && a.offline_access));
  }
  if (grant == "refresh_token") {
    const auto presented = param(f, "refresh_token");
    auto it = a.refresh.find(presented);
    if (it == a.refresh.end()) return oauth_error(x, "invalid_grant", "unknown refresh token");
    // Rotated and revoked tokens remain in the map as inactive, so they get this answer instead of
    // "unknown refresh token".
    if (!it->second.active) return oauth_error(x, "invalid_grant", "refresh token is no longer valid");
    const auto scope = it->second.scope;
    // Without rotation the same refresh token comes back.
    if (!a.rotation) {
      // issue() writes the entry again under the same text and leaves it active; only the access
      // token and ID token are new.
      Account::IssueOptions same;
      same.refresh_token = presented;
      return x.json(200, a.issue(a.claims, scope, "", true, same));
    }
    // Retired before the successor is issued. The scope carries over, and the empty nonce means
    // the refreshed ID token has no nonce added from the original sign-in.
    it->second.active = false;
    return x.json(200, a.issue(a.claims, scope, "", true));
  }
  oauth_error(x, "unsupported_grant_type", "grant_type must be authorization_code or refresh_token");
}

// RFC 7009. The token (whatever token_type_hint says) is no longer
// accepted: a refresh token is refused at the token endpoint, an access
// token by the bearer endpoints. An unknown token is answered 200 as well.
void revoke(Exchange& x, State& s) {
  Account& a = s.account;
  if (x.req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) != 0)
    return oauth_error(x, "invalid_request", "the body must be application/x-www-form-urlencoded");
  const auto f = form(x.req.body);
  if (param(f, "client_id") != kClientId)
    return x.json(401, {{"error", "invalid_client"}, {"error_description", "unknown client_id"}});
  const auto presented = param(f, "token");
  if (presented.empty()) return oauth_error(x, "invalid_request", "token is required");
  // The token is looked up as both kinds, so the hint is not needed. A refresh token is only
  // deactivated, while erase() removes an access token and does nothing for a text it does not
  // hold.
  if (auto it = a.refresh.find(presented); it != a.refresh.end()) it->second.active = false;
  a.access.erase(presented);
  x.res.status = 200;
}

// --- /api -----------------------------------------------------------------

void me(Exchange& x, State& s) {
  // When require_bearer() returns false it has already written the 401, so the handlers here must
  // leave the response alone after that.
  if (require_bearer(x, s.account)) x.json(200, s.account.profile);
}

void orva_key(Exchange& x, State& s) {
  if (!require_bearer(x, s.account)) return;
  // The key is present by default; seeding orva_key with null is what leads to this 404.
  if (!s.account.orva_key) return x.json(404, {{"error", "no_orva_key"}});
  x.json(200, {{"orvaKey", *s.account.orva_key}});
}

void list_provider_keys(Exchange& x, State& s) {
  if (require_bearer(x, s.account)) x.json(200, {{"keys", s.account.provider_keys}});
}

void create_provider_key(Exchange& x, State& s) {
  if (!require_bearer(x, s.account)) return;
  const Json body = x.body_json();
  // The order matters: value() supplies null for a missing member, so the type checks fail
  // cleanly, and the const body is indexed only once both members are known to be strings.
  const bool ok = body.is_object() && body.value("provider", Json()).is_string() &&
                  body.value("key", Json()).is_string() && !body["provider"].get<std::string>().empty() &&
                  !body["key"].get<std::string>().empty();
  if (!ok) return x.json(400, {{"error", "provider and key are required"}});
  const auto provider = body["provider"].get<std::string>();
  // One record per provider is what lets the update, delete and test handlers address a record by
  // provider name alone.
  if (find_provider_key(s.account, provider)) return x.json(409, {{"error", "a key for this provider exists"}});
  s.account.provider_keys.push_back(new_provider_record(provider, key_prefix(body["key"])));
  x.json(201, s.account.provider_keys.back());
}

void update_provider_key(Exchange& x, State& s) {
  if (!require_bearer(x, s.account)) return;
  // The first path parameter is the {provider} part of the route.
  Json* record = find_provider_key(s.account, x.params.at(0));
  if (!record) return x.json(404, {{"error", "not_found"}});
  const Json body = x.body_json();
  const bool has_key = body.is_object() && body.contains("key");
  const bool has_active = body.is_object() && body.contains("active");
  // Either member may be left out, but one that is present must be valid. {"active":false} passes;
  // {} and {"key":"","active":true} both get 400 before the record is touched.
  if ((!has_key && !has_active) || (has_key && (!body["key"].is_string() || body["key"].get<std::string>().empty())) ||
      (has_active && !body["active"].is_boolean()))
    return x.json(400, {{"error", "send key (text), active (boolean) or both"}});
  if (has_key) (*record)["keyPrefix"] = key_prefix(body["key"]);
  if (has_active) (*record)["active"] = body["active"];
  (*record)["updatedAt"] = iso_utc(Clock::now());
  x.json(200, *record);
}

void delete_provider_key(Exchange& x, State& s) {
  if (!require_bearer(x, s.account)) return;
  auto& keys = s.account.provider_keys;
  for (auto it = keys.begin(); it != keys.end(); ++it) {
    if (it->value("provider", "") != x.params.at(0)) continue;
    // Erasing invalidates the loop's iterator, so the function returns at once instead of going
    // on.
    keys.erase(it);
    x.res.status = 204;
    return;
  }
  x.json(404, {{"error", "not_found"}});
}

void test_provider_key(Exchange& x, State& s) {
  if (!require_bearer(x, s.account)) return;
  Json* record = find_provider_key(s.account, x.params.at(0));
  if (!record) return x.json(404, {{"error", "not_found"}});
  // One reading serves both the record and the reply, so the two times agree. No provider is
  // contacted: the test succeeds for any record that exists.
  const auto now = iso_utc(Clock::now());
  (*record)["lastTestedAt"] = now;
  (*record)["lastTestStatus"] = "ok";
  x.json(200, {{"ok", true}, {"status", 200}, {"message", "OK"}, {"testedAt", now}});
}

// One preference PUT: {member} checked by valid(), stored as profile[field].
void put_preference(Exchange& x, State& s, const char* member, const char* field, bool (*valid)(const Json&)) {
  // The request and the profile use different names: PUT /api/me/theme with {"theme":"light"} sets
  // profile["preferredTheme"], and the reply repeats the request's name.
  if (!require_bearer(x, s.account)) return;
  const Json body = x.body_json();
  if (!body.is_object() || !body.contains(member) || !valid(body[member]))
    return x.json(400, {{"error", std::string("invalid or missing ") + member}});
  s.account.profile[field] = body[member];
  x.json(200, {{member, body[member]}});
}

// Comparing JSON with a text is simply false for other types, so numbers and null are rejected
// without a separate type check.
bool is_theme(const Json& v) { return v == "dark" || v == "light"; }
// The limit of 35 counts bytes; no check is made that the text names a real culture.
bool is_culture(const Json& v) {
  return v.is_string() && !v.get<std::string>().empty() && v.get<std::string>().size() <= 35;
}
bool is_currency(const Json& v) { return v == "AUTO" || v == "USD" || v == "NOK"; }

void api_settings(Exchange& x, State& s) {
  if (!require_bearer(x, s.account)) return;
  const Json body = x.body_json();
  const bool has_mode = body.is_object() && body.contains("apiMode");
  const bool has_proxy = body.is_object() && body.contains("useProxy");
  // Both members are checked before either is stored, so {"apiMode":"own-key","useProxy":1} is
  // refused and changes nothing.
  if ((!has_mode && !has_proxy) || (has_mode && body["apiMode"] != "orva-credits" && body["apiMode"] != "own-key") ||
      (has_proxy && !body["useProxy"].is_boolean()))
    return x.json(400, {{"error", "send apiMode (\"orva-credits\" or \"own-key\"), useProxy (boolean) or both"}});
  auto& p = s.account.profile;
  if (has_mode) p["apiMode"] = body["apiMode"];
  if (has_proxy) p["useProxy"] = body["useProxy"];
  // The reply gives both settings as they now stand, including one the request left out.
  x.json(200, {{"apiMode", p.value("apiMode", Json())}, {"useProxy", p.value("useProxy", Json())}});
}

}  // namespace

// Members are initialised in the order the struct declares them. claims has to stay declared
// before profile, because default_profile() reads it here.
Account::Account(std::string tag)
    : run_tag(std::move(tag)),
      claims(default_claims()),
      profile(default_profile(claims)),
      orva_key(kDefaultOrvaKey),
      autotopup(default_autotopup()) {}

// Builds the reply and registers its tokens in one step. Callers decide on with_refresh and pass
// the scope as already granted; nothing is validated here.
Json Account::issue(const Json& id_claims, const std::string& scope, const std::string& nonce, bool with_refresh,
                    const IssueOptions& options) {
  const int lifetime = options.expires_in.value_or(expires_in);
  const auto now = Clock::now();
  // The number is taken even when the options supply both texts. An access and a refresh token
  // generated in one call share it, for example standin-at-<tag>-2 and standin-rt-<tag>-2.
  const auto n = std::to_string(++issued);
  const auto at = options.access_token.value_or("standin-at-" + run_tag + "-" + n);
  // Assigning by key means that a supplied text already in the map gets a new expiry instead of a
  // second entry.
  access[at] = {now + std::chrono::seconds(lifetime)};
  // Works on a copy, so the protocol claims set below override any of the same name without
  // altering the account's own claims.
  Json id = id_claims;
  id["iss"] = "https://" + std::string(build::kSiteHost) + "/";
  id["aud"] = kClientId;
  id["iat"] = unix_seconds(now);
  id["auth_time"] = unix_seconds(now);
  // The ID token and access token run out together: with the default 3600, exp is iat plus 3600. A
  // negative lifetime gives tokens that are already expired.
  id["exp"] = unix_seconds(now) + lifetime;
  if (!nonce.empty()) id["nonce"] = nonce;
  Json reply = {{"access_token", at},
                {"token_type", "Bearer"},
                {"expires_in", lifetime},
                {"id_token", unsigned_jwt(id)},
                {"scope", scope}};
  if (with_refresh) {
    const auto rt = options.refresh_token.value_or("standin-rt-" + run_tag + "-" + n);
    // A refresh grant has no expiry; it works until token() rotates it, revoke() deactivates it or
    // seed() overwrites it.
    refresh[rt] = {true, scope};
    reply["refresh_token"] = rt;
  }
  return reply;
}

bool Account::accepts(const std::string& authorization) const {
  // "Bearer " takes seven characters, so eight is the shortest header that holds any token, and
  // the substr calls below stay in range.
  if (authorization.size() < 8) return false;
  std::string scheme = authorization.substr(0, 7);
  // The scheme is compared without regard to case, but the token must match exactly. The cast to
  // unsigned char is needed because tolower is undefined for negative values.
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "bearer ") return false;
  auto it = access.find(authorization.substr(7));
  // A token is refused from the very instant it expires. Expired entries are not removed here, so
  // snapshot() still lists them.
  return it != access.end() && Clock::now() < it->second.expires;
}

Json Account::snapshot() const {
  // The maps become arrays of objects, in key order. Starting from Json::array() makes an empty
  // map appear as [] and not null.
  Json codes_out = Json::array(), access_out = Json::array(), refresh_out = Json::array();
  for (const auto& [code, c] : codes)
    codes_out.push_back({{"code", code},
                         {"used", c.used},
                         {"redirect_uri", c.redirect_uri},
                         {"code_challenge", c.code_challenge},
                         {"nonce", c.nonce},
                         {"scope", c.scope}});
  for (const auto& [t, g] : access) access_out.push_back({{"token", t}, {"expires_at", iso_utc(g.expires)}});
  for (const auto& [t, g] : refresh) refresh_out.push_back({{"token", t}, {"active", g.active}});
  return {{"claims", claims},
          {"expires_in", expires_in},
          {"rotation", rotation},
          {"offline_access", offline_access},
          {"authorize",
           {{"mode", authorize.mode}, {"error", authorize.error}, {"error_description", authorize.error_description}}},
          {"profile", profile},
          {"orva_key", orva_key ? Json(*orva_key) : Json(nullptr)},
          {"provider_keys", provider_keys},
          {"billing_settings", billing_settings},
          {"autotopup", autotopup},
          {"refunds", refunds},
          {"codes", codes_out},
          {"access_tokens", access_out},
          {"refresh_tokens", refresh_out}};
}

void Account::seed(const Json& patch) {
  if (!patch.is_object()) bad("the state patch must be an object");
  // Check everything first, so a bad patch changes nothing.
  for (const auto& [name, v] : patch.items()) {
    if (name == "claims" || name == "profile" || name == "autotopup") {
      if (!v.is_object()) bad(name + " must be an object (a JSON merge patch)");
    } else if (name == "billing_settings") {
      if (!v.is_object() && !v.is_null()) bad("billing_settings must be an object (a JSON merge patch) or null");
    } else if (name == "balance") {
      if (!v.is_number()) bad("balance must be a number");
    } else if (name == "orva_key") {
      if (!v.is_null() && !(v.is_string() && !v.get<std::string>().empty())) bad("orva_key must be a text or null");
    } else if (name == "expires_in") {
      if (!v.is_number_integer()) bad("expires_in must be a whole number of seconds");
    } else if (name == "rotation") {
      if (!v.is_boolean()) bad("rotation must be true or false");
    } else if (name == "offline_access") {
      if (!v.is_boolean()) bad("offline_access must be true or false");
    } else if (name == "authorize") {
      // A value that is not an object becomes null, matches no mode and is rejected before the
      // loop below reads its members. An object without a mode counts as "ok".
      const auto mode = v.is_object() ? v.value("mode", Json("ok")) : Json();
      if (mode != "ok" && mode != "error" && mode != "wrong_state" && mode != "no_code" && mode != "no_state")
        bad("authorize.mode must be \"ok\", \"error\", \"wrong_state\", \"no_code\" or \"no_state\"");
      for (const auto& [k, m] : v.items())
        if ((k != "mode" && k != "error" && k != "error_description") || !m.is_string())
          bad("authorize holds the texts mode, error and error_description");
    } else if (name == "provider_keys") {
      if (!v.is_array()) bad("provider_keys must be a list");
      // Either a full key or a ready-made prefix will do, because only the masked form is kept.
      for (const auto& r : v)
        if (!r.is_object() || !r.value("provider", Json()).is_string() ||
            !(r.value("key", Json()).is_string() || r.value("keyPrefix", Json()).is_string()))
          bad("each provider key needs provider and key (or keyPrefix) texts");
    } else if (name == "tokens") {
      if (!v.is_array()) bad("tokens must be a list");
      for (const auto& t : v) {
        if (!t.is_object() || !t.value("access_token", Json()).is_string())
          bad("each token needs an access_token text");
        if (t.contains("refresh_token") && !t["refresh_token"].is_string()) bad("refresh_token must be a text");
        if (t.contains("expires_in") && !t["expires_in"].is_number_integer()) bad("expires_in must be whole seconds");
      }
    } else {
      bad("unknown state member \"" + name + "\"");
    }
  }
  // Members take effect in the patch's own iteration order. The merge patches leave unnamed
  // members alone and remove those set to null, and patching claims does not update the profile.
  for (const auto& [name, v] : patch.items()) {
    if (name == "claims") claims.merge_patch(v);
    else if (name == "profile") profile.merge_patch(v);
    else if (name == "billing_settings") {
      // The first patch starts from the defaults; null takes the endpoint away again.
      if (v.is_null()) billing_settings = nullptr;
      else {
        if (billing_settings.is_null()) billing_settings = default_billing_settings();
        billing_settings.merge_patch(v);
      }
    }
    else if (name == "autotopup") autotopup.merge_patch(v);
    else if (name == "balance") {
      auto& credits = profile["credits"];
      if (!credits.is_object()) credits = Json::object();
      credits["balance"] = v;
      // The total is kept in step with the new balance: a balance of 40 with the default bonus of
      // 5 gives 45. A missing or non-numeric bonus counts as 0.
      const Json bonus = credits.value("bonusRemainingUsd", Json(0));
      credits["totalAvailableUsd"] = v.get<double>() + (bonus.is_number() ? bonus.get<double>() : 0.0);
    } else if (name == "orva_key") {
      orva_key = v.is_null() ? std::nullopt : std::optional<std::string>(v.get<std::string>());
    } else if (name == "expires_in") expires_in = v.get<int>();
    else if (name == "rotation") rotation = v.get<bool>();
    else if (name == "offline_access") offline_access = v.get<bool>();
    else if (name == "authorize") {
      // Unlike the merge patches this starts afresh, so {"mode":"error"} after a custom error goes
      // back to access_denied with no description.
      authorize = AuthorizeMode{};
      authorize.mode = v.value("mode", "ok");
      authorize.error = v.value("error", authorize.error);
      authorize.error_description = v.value("error_description", "");
    } else if (name == "provider_keys") {
      // The given list replaces the registry, so an empty list clears it.
      provider_keys = Json::array();
      for (const auto& r : v) {
        Json record = new_provider_record(r["provider"],
                                          r.contains("key") ? key_prefix(r["key"]) : r["keyPrefix"].get<std::string>());
        // The remaining members override the new record's defaults, which lets a test set active
        // or balanceStatus directly. The full key is skipped so that it never enters the registry.
        for (const auto& [k, m] : r.items())
          if (k != "key") record[k] = m;
        provider_keys.push_back(std::move(record));
      }
    } else if (name == "tokens") {
      for (const auto& t : v) {
        // Without its own expires_in a token gets the account's value as it stands when this entry
        // is reached. Zero or a negative number seeds a token that is already expired.
        const auto lifetime = t.value("expires_in", expires_in);
        access[t["access_token"]] = {Clock::now() + std::chrono::seconds(lifetime)};
        // Seeded refresh tokens get a fixed scope, since the patch has no member for one.
        if (t.contains("refresh_token")) refresh[t["refresh_token"]] = {true, "openid offline_access"};
      }
    }
  }
}

Json default_claims() {
  return {{"sub", "standin-user-1"},
          {"email", "ada.lovelace@example.com"},
          {"preferred_username", "ada.lovelace@example.com"},
          {"name", "Ada Lovelace"},
          {"roles", Json::array({"customer"})}};
}

// Identity fields are copied from the claims once, with empty text for any that are missing. The
// credit figures follow the same sum that seed() keeps: 25 plus 5 is 30.
Json default_profile(const Json& claims) {
  return {{"id", claims.value("sub", "")},
          {"email", claims.value("email", "")},
          {"name", claims.value("name", "")},
          {"createdAt", "2025-03-01T09:00:00Z"},
          {"credits",
           {{"balance", 25.0},
            {"bonusRemainingUsd", 5.0},
            {"totalAvailableUsd", 30.0},
            {"usdToNokRate", 10.5},
            {"lowBalanceLevel", "ok"}}},
          {"preferredCulture", "en-US"},
          {"preferredCurrency", "AUTO"},
          {"preferredTheme", "dark"},
          {"apiMode", "orva-credits"},
          {"useProxy", true},
          {"isAgent", false},
          {"ownAgentCode", nullptr},
          {"agentApplicationStatus", "none"},
          {"hasActiveOrvaKey", true}};
}

std::string key_prefix(const std::string& key) {
  // A short key keeps only its first half, so the mask never is the key.
  const std::size_t keep = key.size() > 8 ? 8 : key.size() / 2;
  // A 20-character key keeps 8 characters, a 6-character key keeps 3, and a single character keeps
  // none, leaving just the ellipsis.
  return key.substr(0, keep) + "\u2026";
}

// The closing dot leaves the signature part empty while keeping the three-part shape. Invalid
// UTF-8 in a seeded claim is replaced during the dump, which would otherwise throw.
std::string unsigned_jwt(const Json& payload) {
  return base64url(R"({"alg":"none","typ":"JWT"})") + "." +
         base64url(payload.dump(-1, ' ', false, Json::error_handler_t::replace)) + ".";
}

bool require_bearer(Exchange& x, const Account& account) {
  if (account.accepts(x.req.get_header_value("Authorization"))) return true;
  x.res.set_header("WWW-Authenticate", "Bearer error=\"invalid_token\"");
  x.json(401, {{"error", "invalid_token"}, {"error_description", "no bearer token this server issued"}});
  return false;
}

std::vector<Route> account_routes() {
  // The lambda copies its pointers, so the returned handlers stay valid after this function ends;
  // the names are string literals and live as long as the program.
  auto pref = [](const char* member, const char* field, bool (*valid)(const Json&)) {
    return [=](Exchange& x, State& s) { put_preference(x, s, member, field, valid); };
  };
  return {
      {"GET", "account", "/api/health",
       [](Exchange& x, State&) {
         // Answers without a bearer token, so it can be called before any sign-in.
         x.json(200, {{"status", "ok"}});
       }},
      {"GET", "account", "/connect/authorize", authorize},
      {"POST", "account", "/connect/token", token},
      {"POST", "account", "/connect/revocation", revoke},
      {"GET", "account", "/api/me", me},
      {"GET", "account", "/api/account/orva-key", orva_key},
      {"GET", "account", "/api/me/provider-keys", list_provider_keys},
      {"POST", "account", "/api/me/provider-keys", create_provider_key},
      {"PUT", "account", "/api/me/provider-keys/{provider}", update_provider_key},
      {"DELETE", "account", "/api/me/provider-keys/{provider}", delete_provider_key},
      {"POST", "account", "/api/me/provider-keys/{provider}/test", test_provider_key},
      {"PUT", "account", "/api/me/api-settings", api_settings},
      {"PUT", "account", "/api/me/theme", pref("theme", "preferredTheme", is_theme)},
      {"PUT", "account", "/api/me/culture", pref("culture", "preferredCulture", is_culture)},
      {"PUT", "account", "/api/me/currency", pref("currency", "preferredCurrency", is_currency)},
  };
}

}  // namespace ovd::standin
