// The account server's state and default handlers: the OpenID Connect
// authority (authorize, token with PKCE S256, refresh with rotation,
// revocation), the
// profile, the proxy key, the provider-key registry and the preference
// pushes; the billing state that billing.cpp serves. One account: every token the stand-in accepts belongs to it.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "routes.hpp"

namespace ovd::standin {

inline constexpr const char* kClientId = "ovd-desktop";
inline constexpr const char* kRedirectUri = "http://localhost:19847/callback";
inline constexpr const char* kDefaultOrvaKey = "orva_sk_standin_0001";

struct CodeGrant {
  std::string redirect_uri;
  std::string code_challenge;
  std::string nonce;
  std::string scope;
  bool used = false;
};

struct AccessGrant {
  std::chrono::system_clock::time_point expires;
};

struct RefreshGrant {
  bool active = true;  // false once rotated away
  std::string scope;
};

// How /connect/authorize answers: "ok", "error" (redirect with error and,
// when not empty, error_description), "wrong_state" (a code and another
// state), "no_code", "no_state".
struct AuthorizeMode {
  std::string mode = "ok";
  std::string error = "access_denied";
  std::string error_description;
};

struct Account {
  explicit Account(std::string run_tag);

  std::string run_tag;  // in every token, so no earlier run's token is accepted
  Json claims;          // of ID tokens issued from now on
  int expires_in = 3600;
  bool rotation = true;
  // false: the authority grants no offline_access, so a sign-in gets no
  // refresh token (as a provider does unless consent is asked).
  bool offline_access = true;
  AuthorizeMode authorize;
  Json profile;  // the /api/me body
  std::optional<std::string> orva_key;
  Json provider_keys = Json::array();  // registry records: prefixes, never keys
  Json billing_settings;               // /api/me/billing-settings without customer_type; null: 404
  Json autotopup;                      // {enabled, trigger_usd, last_purchase_usd}
  Json refunds = Json::array();        // the refunds granted: {refund_id, amount_usd}
  std::map<std::string, CodeGrant> codes;
  std::map<std::string, AccessGrant> access;
  std::map<std::string, RefreshGrant> refresh;
  std::uint64_t issued = 0;

  struct IssueOptions {
    std::optional<std::string> access_token;   // this text instead of a new token
    std::optional<std::string> refresh_token;  // likewise
    std::optional<int> expires_in;             // instead of the account's
  };
  // A token endpoint reply {access_token, token_type, expires_in,
  // refresh_token (with_refresh only), id_token (id_claims, plus iss, aud,
  // iat, auth_time, exp, and nonce unless empty), scope}; the tokens are
  // accepted from now on.
  Json issue(const Json& id_claims, const std::string& scope, const std::string& nonce, bool with_refresh,
             const IssueOptions& options = {});
  // True for "Bearer <token>" with a token issued or seeded and not expired.
  bool accepts(const std::string& authorization) const;

  // The control port's view (GET /state) and seeding (POST /state; throws
  // std::invalid_argument naming a bad member).
  Json snapshot() const;
  void seed(const Json& patch);
};

// The default ID-token claims and the profile that goes with them.
Json default_claims();
Json default_profile(const Json& claims);
// "xxxxxxxx…": the masked form the registry keeps of a key.
std::string key_prefix(const std::string& key);
// An unsigned JWT (alg "none"): the client decodes it without verifying.
std::string unsigned_jwt(const Json& payload);

// 401 with {"error":"invalid_token"} unless the request's bearer token is
// accepted; true when it was.
bool require_bearer(Exchange& x, const Account& account);

std::vector<Route> account_routes();

}  // namespace ovd::standin
