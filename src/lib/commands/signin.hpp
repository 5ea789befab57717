// Sign-in: opening the browser and the loopback callback listener.
//
// The bodies of the command table (dispatch.cpp): the browser commands on
// the calling window's queue, the wait on a worker, the cancel on the main
// thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "lib/args.hpp"
#include "lib/platform/callback_listener.hpp"
#include "lib/records.hpp"

namespace ovd::commands {

// Longer waits are clamped to this (the page asks for 300 s).
inline constexpr std::chrono::seconds kMaxCallbackWait{24 * 60 * 60};

// The HTML document served for the callback (1,393 bytes of UTF-8).
std::string_view oidc_success_page();
// The document served instead for an awaited callback that carries an
// `error`: the sign-in was not completed, in both languages.
std::string_view oidc_failure_page();

// Checks in order, each failing with its text: the URL parses
// ("Invalid URL: " + reason); its scheme is "https" ("Only https URLs are
// allowed"); its host is the account-site host or "www." + it ("Only " + host
// + " is allowed as OIDC authority"); the text as sent holds none of \n \r "
// $ ' ( ) ; \ ` ("Refusing to open URL containing unsafe character '<c>'").
// Then the default browser opens the text as sent, not waited for ("Failed
// to open browser: " + reason when it cannot start).
Result<void> oidc_open_browser(const UrlArgs& args);
// The same without the host rule, and with the scheme "http" or "https"
// ("Only http(s) URLs are allowed, got '<scheme>'").
Result<void> open_external_url(const UrlArgs& args);

struct AwaitCallbackArgs {
  std::uint64_t timeout_secs = 0;
  // The `state` of the sign-in in progress; none: the first request to a
  // path that begins with /callback ends the wait, whatever it carries.
  std::optional<std::string> expected_state;
  static constexpr auto fields() {
    return std::tuple{field("timeoutSecs", &AwaitCallbackArgs::timeout_secs),
                      field("expectedState", &AwaitCallbackArgs::expected_state)};
  }
};

// Any thread but the main one: it blocks until the listener ends. Clears the
// cancel flag, runs the listener on the blocking pool and answers the
// callback's address or the listener's error text ("Listener task failed: "
// + reason when the task itself failed). With an expected state only the
// GET of exactly /callback with that `state` ends the wait; every other
// request is answered and the wait goes on (judge_callback_request).
Result<OidcCallbackResult> await_callback(const AwaitCallbackArgs& args, std::uint16_t port);
// await_callback on the sign-in port.
Result<OidcCallbackResult> oidc_await_callback(const AwaitCallbackArgs& args);
// Raises the cancel flag; reads no arguments and cannot fail.
Result<void> oidc_cancel_callback(const NoArgs& args);

}  // namespace ovd::commands
