/*
 * Opens sign-in and other web addresses in the default browser, and waits for the sign-in callback
 * on a local listener. Both URL commands parse the address, check its scheme and characters, and
 * only then launch it; the sign-in command also checks the host. The wait runs the listener on the
 * blocking pool while the calling thread blocks on a future. A cancel comes from another thread
 * and reaches the listener only through the shared atomic flag.
 */
#include "lib/commands/signin.hpp"

#include <exception>
#include <future>
#include <memory>
#include <optional>

#include "lib/build_config.hpp"
#include "lib/commands/signin_flags.hpp"
#include "lib/net/url.hpp"
#include "lib/platform/browser_launcher.hpp"
#include "lib/records.hpp"
#include "webhost/core/runtime.hpp"

namespace ovd::commands {
namespace {

// The script shows the closing advice before it calls window.close(), because browsers may ignore
// that call for a tab no script opened. The literal has static storage, so views of it stay valid
// on any thread.
constexpr std::string_view kSuccessPage = R"PAGE(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width,initial-scale=1">
<title>Orva Vendrel</title>
<style>
body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;background:#0d1117;color:#e6edf3;font-family:-apple-system,Segoe UI,sans-serif}
.card{max-width:420px;padding:2.5rem;background:#0d1117;text-align:center}
h1{color:#00b4d8;font-size:1.5rem;margin:0 0 1rem}
#line{color:#7d8590}
#count{color:#00b4d8;font-weight:600}
#box{display:none;background:#161b22;border:1px solid #21262d;border-radius:8px;padding:1rem 1.25rem}
#box p{margin:0.4rem 0}
.hint{color:#7d8590;font-size:0.8rem}
</style>
</head>
<body>
<div class="card">
<h1>✅ Login successful</h1>
<p id="line">Closing in <span id="count">3</span> seconds…</p>
<div id="box">
<p>You can close this tab and return to Orva Vendrel.</p>
<p>Du kan lukke denne fanen og gå tilbake til Orva Vendrel.</p>
<p class="hint">Ctrl+W / Cmd+W</p>
</div>
</div>
<script>
var left = 3;
var count = document.getElementById('count');
var timer = setInterval(function () {
  left = left - 1;
  count.textContent = String(left);
  if (left <= 0) {
    clearInterval(timer);
    document.getElementById('line').style.display = 'none';
    document.getElementById('box').style.display = 'block';
    window.close();
  }
}, 1000);
</script>
</body>
</html>)PAGE";

// The same card as the success page, shown at once and left open: the user
// has to go back to the program and start again.
constexpr std::string_view kFailurePage = R"PAGE(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width,initial-scale=1">
<title>Orva Vendrel</title>
<style>
body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;background:#0d1117;color:#e6edf3;font-family:-apple-system,Segoe UI,sans-serif}
.card{max-width:420px;padding:2.5rem;background:#0d1117;text-align:center}
h1{color:#00b4d8;font-size:1.5rem;margin:0 0 1rem}
#box{background:#161b22;border:1px solid #21262d;border-radius:8px;padding:1rem 1.25rem}
#box p{margin:0.4rem 0}
.hint{color:#7d8590;font-size:0.8rem}
</style>
</head>
<body>
<div class="card">
<h1>⚠️ Sign-in not completed</h1>
<div id="box">
<p>Sign-in was not completed. Return to Orva Vendrel to try again.</p>
<p>Innloggingen ble ikke fullført. Gå tilbake til Orva Vendrel for å prøve igjen.</p>
<p class="hint">Ctrl+W / Cmd+W</p>
</div>
</div>
</body>
</html>)PAGE";

// The usual marks of a web address, such as ? & = # and %, are not in this set, so addresses with
// parameters pass.
constexpr std::string_view kUnsafeCharacters = "\n\r\"$'();\\`";

bool is_scheme_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Our parser says only that the text is not an absolute URL; this names the
// usual reasons for the error text.
std::string describe_url_failure(std::string_view text) {
  // The parser's own trimming of leading C0 controls and spaces.
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  std::size_t i = 0;
  // A scheme must begin with a letter; digits, "+", "-" and "." count only after it.
  const bool alpha_start = !text.empty() && ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'));
  if (alpha_start) {
    while (i < text.size() && is_scheme_char(text[i])) ++i;
  }
  // For "example.com/x" the scan takes "example.com" and stops at "/", not ":", so the text is
  // called relative.
  if (!alpha_start || i >= text.size() || text[i] != ':') return "relative URL without a base";
  std::string_view rest = text.substr(i + 1);
  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  // The authority ends at the first of these marks. With none, end is npos and substr takes the
  // whole rest.
  const std::size_t end = rest.find_first_of("/\\?#");
  const std::string_view authority = rest.substr(0, end);
  // The last "@" separates user information from the host, so an "@" inside a password is not
  // taken for the border.
  const std::size_t at = authority.rfind('@');
  const std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
  if (host.empty() || host.front() == ':') return "empty host";
  return "invalid URL";
}

// The parse and the scheme rule (given by the command) that both URL
// commands start with.
template <typename SchemeCheck>
Result<net::Url> check_url(const std::string& url, SchemeCheck scheme_error) {
  auto parsed = net::parse_url(url);
  if (!parsed) return fail("Invalid URL: " + describe_url_failure(url));
  // scheme_error returns nothing for an accepted scheme and the full error text for a refused one,
  // so each command keeps its own wording.
  if (auto refused = scheme_error(parsed->scheme())) return fail(std::move(*refused));
  return std::move(*parsed);
}

Result<void> refuse_unsafe_characters(const std::string& url) {
  // The text as the page sent it, not the parser's normalised form.
  const std::size_t at = url.find_first_of(kUnsafeCharacters);
  // Only the first character found is named, even when the text holds several.
  if (at == std::string::npos) return {};
  return fail("Refusing to open URL containing unsafe character '" + std::string(1, url[at]) + "'");
}

Result<void> launch(const std::string& url) {
  auto launched = platform::open_in_default_browser(url);
  if (!launched) return fail("Failed to open browser: " + launched.error().text);
  return {};
}

}  // namespace

Result<void> oidc_open_browser(const UrlArgs& args) {
  auto parsed = check_url(args.url, [](const std::string& scheme) -> std::optional<std::string> {
    if (scheme == "https") return std::nullopt;
    return "Only https URLs are allowed";
  });
  if (!parsed) return std::move(parsed).take_error();
  // The host as the parser normalised it, compared whole.
  const std::string site(build::kSiteHost);
  const auto& host = parsed->host();
  // Comparing the whole host refuses other subdomains, as well as longer names that merely begin
  // or end with the site's name.
  if (!host || (*host != site && *host != "www." + site)) {
    return fail("Only " + site + " is allowed as OIDC authority");
  }
  if (auto safe = refuse_unsafe_characters(args.url); !safe) return std::move(safe).take_error();
  // The parsed form served only for the checks. The browser gets the original text, which is why
  // the character check reads that text too.
  return launch(args.url);
}

Result<void> open_external_url(const UrlArgs& args) {
  auto parsed = check_url(args.url, [](const std::string& scheme) -> std::optional<std::string> {
    if (scheme == "http" || scheme == "https") return std::nullopt;
    return "Only http(s) URLs are allowed, got '" + scheme + "'";
  });
  if (!parsed) return std::move(parsed).take_error();
  if (auto safe = refuse_unsafe_characters(args.url); !safe) return std::move(safe).take_error();
  return launch(args.url);
}

std::string_view oidc_success_page() { return kSuccessPage; }
std::string_view oidc_failure_page() { return kFailurePage; }

Result<OidcCallbackResult> await_callback(const AwaitCallbackArgs& args, std::uint16_t port) {
  // A cancel raised while no wait ran must not end this one.
  oidc_cancel_requested.store(false, std::memory_order_seq_cst);
  // The clamp is done on the unsigned number before it becomes a signed duration, so a huge
  // request cannot overflow: 100,000 becomes 86,400 seconds. Zero stays zero.
  const auto timeout = std::chrono::seconds(
      std::min<std::uint64_t>(args.timeout_secs, static_cast<std::uint64_t>(kMaxCallbackWait.count())));
  // A promise can only be moved; sharing it by pointer keeps the task copyable and the promise
  // alive for as long as the task holds it.
  auto task = std::make_shared<std::promise<Result<std::string>>>();
  auto outcome = task->get_future();
  // The flag is cleared before the task is submitted, so a cancel that arrives while the task is
  // still queued is not lost. The expected state is copied into the task, which then holds no
  // reference to args.
  webhost::blocking_pool().submit([task, timeout, port, expected_state = args.expected_state] {
    try {
      task->set_value(platform::run_oidc_callback_server(timeout, {.port = port,
                                                                   .success_page = kSuccessPage,
                                                                   .failure_page = kFailurePage,
                                                                   .expected_state = expected_state,
                                                                   .cancel = &oidc_cancel_requested}));
    } catch (...) {
      // Passing the exception through the promise makes get() throw it again in the waiting
      // thread. Ordinary listener errors travel as a Result through set_value instead.
      task->set_exception(std::current_exception());
    }
  });
  // A starting value so that url can be assigned inside the try block. It never reaches the
  // caller: get() replaces it, or a catch branch returns.
  Result<std::string> url = fail("");
  try {
    url = outcome.get();
  } catch (const std::exception& e) {
    return fail(std::string("Listener task failed: ") + e.what());
  } catch (...) {
    return fail("Listener task failed: unknown error");
  }
  if (!url) return std::move(url).take_error();
  return OidcCallbackResult{std::move(*url)};
}

Result<OidcCallbackResult> oidc_await_callback(const AwaitCallbackArgs& args) {
  return await_callback(args, platform::kOidcCallbackPort);
}

Result<void> oidc_cancel_callback(const NoArgs&) {
  // The flag stays raised until the next wait clears it.
  oidc_cancel_requested.store(true, std::memory_order_seq_cst);
  return {};
}

}  // namespace ovd::commands
