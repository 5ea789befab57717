// Sign-in: opening the browser and the loopback callback listener.
//
// Command handlers for the command table (dispatch.cpp): each reads its
// arguments with the ArgReader, runs its body and yields the answer's JSON
// text or the one error text.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/app_handle.hpp"
#include "lib/args.hpp"
#include "lib/platform/callback_listener.hpp"
#include "base/result.hpp"

namespace ovd::commands {

// Longer waits are clamped to this (the page asks for 300 s).
inline constexpr std::chrono::seconds kMaxCallbackWait{24 * 60 * 60};

// The HTML document served for the callback (1,393 bytes of UTF-8).
std::string_view oidc_success_page();

struct OpenUrlArgs {
  std::string url;
};

// Main thread. Checks in order, each failing with its text: the URL parses
// ("Invalid URL: " + reason); its scheme is "https" ("Only https URLs are
// allowed"); its host is the account-site host or "www." + it ("Only " + host
// + " is allowed as OIDC authority"); the text as sent holds none of \n \r "
// $ ' ( ) ; \ ` ("Refusing to open URL containing unsafe character '<c>'").
// Then the default browser opens the text as sent, not waited for ("Failed
// to open browser: " + reason when it cannot start). Answers "null".
Result<std::string> oidc_open_browser_body(const OpenUrlArgs& args);
// The same without the host rule, and with the scheme "http" or "https"
// ("Only http(s) URLs are allowed, got '<scheme>'").
Result<std::string> open_external_url_body(const OpenUrlArgs& args);

struct AwaitCallbackArgs {
  std::uint64_t timeout_secs = 0;
};

// Any thread but the main one: it blocks until the listener ends. Clears the
// cancel flag, runs the listener on the blocking pool and answers the
// OidcCallbackResult JSON or the listener's error text ("Listener task
// failed: " + reason when the task itself failed).
Result<std::string> await_callback_body(const AwaitCallbackArgs& args,
                                        std::uint16_t port = platform::kOidcCallbackPort);

Result<std::string> oidc_open_browser(const ArgReader& args, AppHandle& app);
Result<std::string> open_external_url(const ArgReader& args, AppHandle& app);
Result<std::string> oidc_await_callback(const ArgReader& args, AppHandle& app);
Result<std::string> oidc_cancel_callback(const ArgReader& args, AppHandle& app);

}  // namespace ovd::commands
