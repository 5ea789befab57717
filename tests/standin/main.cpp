// orvaco-standin: OrvaCo's account server, compression proxy and the model
// providers, played over HTTPS on 127.0.0.1 with a throwaway CA, for the
// page's and the end-to-end tests of the test build. The client that tests
// use is tests/e2e/lib/standin.mjs.
//
//   orvaco-standin [--port N] [--control-port N] [--exit-with-stdin]
//
// Prints one JSON line {"port":N,"control_port":M,"ca_file":"<CA PEM>"} on
// stdout once both servers listen, and serves until SIGTERM or SIGINT (or,
// with --exit-with-stdin, until its standard input ends: a parent that dies
// takes the stand-in with it). Point
// the program at it with OVD_TEST_RESOLVE=allowed:N OVD_TEST_CA_FILE=<ca_file>
// (and "<name>::127.0.0.1:N" entries for the public test names).
//
// Who answers. The Host header picks a role: "account" (the site host and
// www.), "proxy", "openai", "anthropic", "mistral", "google", or a public
// test name itself ("public.example", "other.example", "hop.example"). A
// request's endpoint is "METHOD role /path" (no query). Its answer is the
// first answer queued for that endpoint (or for "METHOD * /path") whose
// `when` accepts it; else the endpoint's default handler; else 404.
//
// Default handlers (account role unless named):
//   GET  /api/health                        {"status":"ok"}; proxy: GET /health
//        and GET / the same, with "X-Orva-Service: standin"
//   GET  /connect/authorize                 302 to redirect_uri with code and state.
//        client_id must be "ovd-desktop" and redirect_uri
//        "http://localhost:19847/callback" (else 400, no redirect);
//        response_type code, code_challenge, method S256 (else a redirect
//        with error). State "authorize" modes: ok, error, wrong_state,
//        no_code, no_state.
//   POST /connect/token                     form body. authorization_code:
//        single-use code, same redirect_uri, code_verifier whose S256 equals
//        the code_challenge; refresh_token: with rotation (default) the old
//        refresh token then gets 400 invalid_grant, without it the same one
//        comes back. Errors are 400 {"error","error_description"}. Replies
//        {access_token, token_type, expires_in, refresh_token, id_token,
//        scope}; the ID token is an unsigned JWT (alg "none") of the claims
//        with iss, aud, iat, exp and the authorize request's nonce. With
//        offline_access false (state) a code grant drops that scope and
//        gets no refresh_token.
//   POST /connect/revocation                RFC 7009, form body token,
//        token_type_hint, client_id "ovd-desktop" (else 401
//        invalid_client); no token: 400 invalid_request. The token is
//        accepted no more (a refresh token then gets 400 invalid_grant);
//        200 without a body, for an unknown token too.
//   Bearer endpoints (401 {"error":"invalid_token"} unless the token was
//   issued or seeded and has not expired):
//   GET  /api/me                            the profile
//   GET  /api/account/orva-key              {"orvaKey"}; 404 when the key is null
//   GET|POST /api/me/provider-keys, PUT|DELETE /api/me/provider-keys/{p},
//   POST /api/me/provider-keys/{p}/test     the registry; keys are kept as
//        prefixes only (8 characters + "…"); POST of a known provider 409.
//   GET  /api/me/account-status             the profile's "accountStatus" when
//        seeded, else an established account owing nothing.
//   PUT  /api/me/customer-type {customer_type} "api" or "credit", kept in the
//        profile as "customerType"; 400 for another value.
//   GET|PUT /api/me/notification-preferences  {emailWarn, emailCritical,
//        emailEmpty, emailBonusHalfBurned}: the profile's
//        "notificationPreferences" when seeded or saved, else true, true,
//        true, false; a PUT needs exactly the four booleans (else 400).
//   GET  /api/me/billing-settings           404 until billing_settings is
//        seeded (the first patch goes over the defaults, snake_case, with no
//        low-balance levels; null takes it away), then those settings with
//        customer_type: the profile's customerType, else "api" for apiMode
//        "own-key", else "credit".
//   GET|PUT /api/me/autotopup               {enabled, trigger_usd (5),
//        last_purchase_usd (null)}; PUT {enabled}: 400 unless a boolean,
//        409 {"error":"no_prior_purchase"} for switching on while
//        last_purchase_usd is null.
//   POST /api/refund/request {} | {amount_usd} refunds the amount, else all
//        of the balance less the remaining bonus: the profile's balance
//        (and totalAvailableUsd) drop by it; {refund_id, amount_usd,
//        status "pending"}; 400 for an amount not above 0 or above the
//        refundable, 409 {"error":"nothing_refundable"} when nothing is.
//   PUT  /api/me/api-settings {apiMode?, useProxy?}, /api/me/theme {theme},
//        /api/me/culture {culture}, /api/me/currency {currency}: stored in
//        the profile (apiMode, useProxy, preferredTheme, preferredCulture,
//        preferredCurrency); 400 for a bad value.
//   GET  /api/catalog/v1/bootstrap          the catalogue document, with an
//        ETag that changes with it; a matching If-None-Match gets 304.
//   GET  /api/catalog/v1/version            {"version"} (no token needed)
//   GET  /api/me/allowed-models             one body for both readers: the
//        document's models (the proxy's left out) with the rich fields plus
//        available_for_user, unavailable_reason ("deprecated"; in own-key
//        mode "no_provider_key" without an active registry key) and
//        is_deprecated; customer_type ("api" when the profile's apiMode is
//        "own-key"), use_proxy, filtered_by, app, count, fetched_at.
//   GET|PUT /api/me/model-preferences       {app, preferences}; a PUT
//        upserts each entry's given members (400 for an unknown one).
//   POST /api/me/model-preferences/touch    {app, model_id}: last_used_utc
//        becomes now.
//   POST /api/checkout/create {amount_usd}  {"url","session_id"} on the site
//        host; below 5 or above 10,000 a plain-text 400.
//   POST /v1/chat/completions (proxy, openai, mistral, google, anthropic):
//        the last message's words, one chunk each then [DONE] (stream true),
//        or one chat.completion. The proxy wants X-Orva-Key equal to the
//        account's key (else 401 {"error":{"code":"invalid_orva_key"}}) or
//        an Authorization header; providers a bearer key. Proxy 2xx answers
//        carry the X-Orva-* usage set and one non-ASCII header. Models
//        "standin-401", "standin-402", "standin-429" (Retry-After: 7) fail
//        with {"error":{"message":"standin N"}}; "standin-slow" streams 50
//        chunks 100 ms apart, "standin-silent" sends headers only,
//        "standin-reset" two chunks then drops the connection. While a
//        proxy behaviour is set (POST /proxy), the proxy answers a
//        non-streamed request with a computed turn instead
//        (proxy_turns.hpp): per-turn token, billing and memory headers,
//        the bypass, and a reply recalled from the session's memory.
//   POST /v1/messages (anthropic)           Anthropic's reply shape; needs
//        x-api-key and anthropic-version.
//   GET  /api/usage/history (bearer)        the seeded usage entries (POST
//        /usage) between from and to (YYYY-MM-DD, inclusive; a timestamp's
//        UTC date; tz is not applied): {entries: the newest `limit` (100),
//        newest first; periods: per day or per month (period=day|month),
//        oldest first, {date, customer_charge_usd, gross_savings_usd,
//        customer_savings_usd, orvaco_profit_usd, request_count,
//        tokens_used}; summary: {total_spent_usd, total_savings_usd,
//        total_customer_savings_usd, total_orvaco_profit_usd,
//        total_tokens_saved, total_tokens_used, total_requests}}; 400 for a
//        bad period, date or limit.
//   GET  /api/me/plan, /api/me/employees, /api/me/api-keys-summary (bearer)
//        the seeded bodies; null answers 404 (the key summary's default).
//   GET  /api/green-ai/formulas (no auth)   {"formulas": {…the nine
//        defaults}} with ETag "formulas-v1" (seedable); a matching
//        If-None-Match gets 304.
//   GET  public.example /article, /plain, /image.png, /no-content-type,
//        /long, /surrogate, /blank, /missing, /to-loopback: pages for the
//        knowledge base's fetches, listed in pages.hpp (/no-content-type is
//        written raw, without any Content-Type header).
//
// The control port (plain HTTP on 127.0.0.1; JSON in and out; a bad request
// is 400 {"error": text} and changes nothing):
//   POST   /scripts  {endpoint, answers: [answer…], replace?: bool}
//                    appends (or with replace, sets) the endpoint's queue
//   GET    /scripts  {endpoint: [answer… with "plays_left"]} still queued
//   DELETE /scripts  drops every queue
//   GET    /requests the log, oldest first: [{time_ms, method, host, role,
//                    path, query, endpoint, headers (lower-case names,
//                    repeated ones joined by ", "), body (bytes that are
//                    not UTF-8 read as U+FFFD)}]
//   DELETE /requests empties the log
//   POST   /reset    queues, log and account back to their start; held and
//                    streaming answers are cut
//   GET    /state    the account: claims, expires_in, rotation,
//                    offline_access, authorize,
//                    profile, orva_key, provider_keys, billing_settings,
//                    autotopup, refunds, codes, access_tokens,
//                    refresh_tokens, and catalogue (bootstrap, etag,
//                    version, allowed_models, customer_type, preferences,
//                    checkouts)
//   POST   /state    seeds it: claims, profile, billing_settings (or
//                    null) and autotopup (JSON merge patches),
//                    balance, orva_key (text or null), expires_in, rotation,
//                    offline_access (false: no refresh tokens),
//                    authorize {mode, error, error_description},
//                    provider_keys [{provider, key | keyPrefix, …}] (replaces
//                    the registry), tokens [{access_token, refresh_token?,
//                    expires_in?}] (accepted from now on), catalogue
//                    {bootstrap, version, allowed_models (the whole body;
//                    null: built), customer_type ("api", "credit" or null:
//                    by apiMode), preferences [wire records] (replaced)}
//   POST   /tokens   {claims?, scope?, expires_in?, access_token?,
//                    refresh_token?, offline_access? (false: no refresh
//                    token)}: a token set as /connect/token gives it, plus
//                    expires_at_ms (a sign-in without a browser)
//   GET    /usage    the usage record: entries, plan, employees,
//                    key_summary, formulas, formulas_etag
//   POST   /usage    seeds it: entries [{timestamp, …}] (replaces the list),
//                    plan, employees ({employees: […]}) and key_summary
//                    (the bodies, or null for 404), formulas (an object
//                    in place of the nine), formulas_etag (text); a reset
//                    restores them
//   GET    /proxy    {behaviour (null: off), sessions: {key: messages
//                    remembered}}
//   POST   /proxy    sets the computed proxy turns and forgets every
//                    session: {spelling: "first" | "second", bypass:
//                    "honour" | "ignore", sessions: "isolated" | "shared",
//                    memory_limit (whole number | null), memory_headers},
//                    every member optional; a reset turns them off
//   DELETE /proxy    turns them off
//
// An answer (every member optional):
//   status (200), headers {name: text | [texts] | null (removes one the
//   stand-in adds)}, body (text) | json (any value, sent as JSON) |
//   body_base64, content_type (default: by the body's kind; cpp-httplib
//   sends "text/plain" for a body without one, so an answer cannot lack the
//   header), etag (sent as ETag; a matching If-None-Match
//   gets 304 without a body), delay_ms (before anything is sent),
//   auth (a bearer check first), orva_headers (false: a proxy 2xx answer
//   without the X-Orva-* set), when {query: {name: value}, headers:
//   {name: value}, body_contains}, times (1) or forever, and at most one of
//   stream {pieces: [text | {text | data | raw, gap_ms, stamp}], gap_ms,
//   end: "done" | "close" | "drop" | "hang"} (text pieces become OpenAI
//   chunks; a text piece with stamp true carries "sent_at_ms", the wall
//   clock in ms as it is written; "done", the default, ends with data:
//   [DONE]),
//   pass (the default handler answers; with delay_ms, a slow turn), hang (no answer until the client
//   leaves or a reset), drop (the connection closes without an answer).
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <thread>

#include "standin.hpp"

int main(int argc, char** argv) {
  ovd::standin::Standin::Ports ports;
  bool exit_with_stdin = false;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--exit-with-stdin") exit_with_stdin = true;
    else if (flag == "--port" && i + 1 < argc) ports.https = std::stoi(argv[++i]);
    else if (flag == "--control-port" && i + 1 < argc) ports.control = std::stoi(argv[++i]);
    else {
      std::cerr << "orvaco-standin: unknown option " << flag << "\n";
      return 2;
    }
  }
  // SIGTERM and SIGINT end the stand-in; blocked before any thread starts.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  ovd::standin::Standin standin(ports);
  standin.start();
  std::cout << nlohmann::json{{"port", standin.port()},
                              {"control_port", standin.control_port()},
                              {"ca_file", ovd::testing::TestTls::instance().ca_file}}
                   .dump()
            << std::endl;
  if (exit_with_stdin) {
    std::thread([] {
      char buf[256];
      while (::read(STDIN_FILENO, buf, sizeof buf) > 0) {
      }
      ::kill(::getpid(), SIGTERM);
    }).detach();
  }
  int sig = 0;
  sigwait(&stop_signals, &sig);
  return 0;
}
