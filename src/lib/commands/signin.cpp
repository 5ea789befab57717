#include "signin.hpp"

#include <exception>
#include <future>
#include <memory>

#include "dispatch.hpp"
#include "records.hpp"
#include "signin_flags.hpp"
#include "webhost/core/runtime.hpp"

namespace ovd::commands {
namespace {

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

}  // namespace

std::string_view oidc_success_page() { return kSuccessPage; }

Result<std::string> await_callback_body(const AwaitCallbackArgs& args, std::uint16_t port) {
  // A cancel raised while no wait ran must not end this one.
  oidc_cancel_requested.store(false, std::memory_order_seq_cst);
  const auto timeout =
      std::chrono::seconds(std::min<std::uint64_t>(args.timeout_secs, static_cast<std::uint64_t>(kMaxCallbackWait.count())));
  auto task = std::make_shared<std::promise<Result<std::string>>>();
  auto outcome = task->get_future();
  webhost::blocking_pool().submit([task, timeout, port] {
    try {
      task->set_value(platform::run_oidc_callback_server(
          timeout, {.port = port, .success_page = kSuccessPage, .cancel = &oidc_cancel_requested}));
    } catch (...) {
      task->set_exception(std::current_exception());
    }
  });
  Result<std::string> url = fail("");
  try {
    url = outcome.get();
  } catch (const std::exception& e) {
    return fail(std::string("Listener task failed: ") + e.what());
  } catch (...) {
    return fail("Listener task failed: unknown error");
  }
  if (!url) return std::move(url).take_error();
  return serialize_oidc_callback_result({std::move(*url)});
}

Result<std::string> oidc_open_browser(const ArgReader&, AppHandle&) { return unavailable("oidc_open_browser"); }
Result<std::string> open_external_url(const ArgReader&, AppHandle&) { return unavailable("open_external_url"); }

Result<std::string> oidc_await_callback(const ArgReader& args, AppHandle&) {
  auto timeout = args.whole_seconds("timeoutSecs");
  if (!timeout) return std::move(timeout).take_error();
  return await_callback_body({*timeout});
}

Result<std::string> oidc_cancel_callback(const ArgReader&, AppHandle&) {
  // Reads no arguments and cannot fail; the flag stays raised until the next
  // wait clears it.
  oidc_cancel_requested.store(true, std::memory_order_seq_cst);
  return std::string("null");
}

}  // namespace ovd::commands
