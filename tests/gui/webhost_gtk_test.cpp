// The GTK host layer with a real web view: the ovd:// scheme and the
// command channel, driven from scripts run in the embedded page.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "lib/app_context.hpp"
#include "webhost/core/events.hpp"
#include "webhost/core/main_thread.hpp"
#include "webhost/core/runtime.hpp"
#include "webhost/gtk/application.hpp"
#include "webhost/gtk/web_window.hpp"
#include "webhost/gtk/window_commands.hpp"

namespace ovd::webhost {
namespace {

using nlohmann::json;

// Spins the main context until done() or about 20 s (a hung page fails the
// test instead of hanging the run).
template <typename F>
bool spin_until(F done) {
  // The sleep of 1 ms per pass gives the limit: 20000 passes are about 20 s, plus whatever the
  // dispatched callbacks take. done() is called several times per pass, so it must be safe to
  // repeat.
  for (int i = 0; i < 20000 && !done(); ++i) {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    // Checked again right after dispatching, so a condition met by one of those callbacks returns
    // without another sleep.
    if (done()) return true;
    g_usleep(1000);
  }
  return done();
}

// One Application and one web view serve the whole suite, so what a test leaves in the page (added
// elements, window properties, wrapped functions) is still there for the next one until the page
// is reloaded.
class HostFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mark_main_thread();
    ASSERT_TRUE(init_toolkit(nullptr, nullptr).ok());
    auto ctx = create_app_context(embedded_assets());
    ApplicationConfig config;
    config.identifier = "ovd-gui-test";
    // Scheme, policy, assets and capability come from the application's own context, so the tests
    // exercise the real pages and rules; only the identifier and the browser launcher are set
    // apart for the test.
    config.scheme = ctx.scheme;
    config.name = ctx.product_name;
    config.version = ctx.version;
    config.csp = ctx.csp;
    config.assets = ctx.assets;
    config.capability = ctx.capability;
    config.browser_launcher = "true";
    app_ = new Application(std::move(config));
    Router& r = app_->router();
    // Returning true claims the command, even if its answer comes later or not at all; returning
    // false leaves it to the router, which is how "nothing_here" ends as "command nothing_here not
    // found".
    r.set_app_handler([](Call& call) {
      if (call.cmd == "echo") {
        call.responder.resolve_json(call.args.dump());
        return true;
      }
      if (call.cmd == "fails") {
        call.responder.reject("the one error text");
        return true;
      }
      if (call.cmd == "later") {
        // Answered from a worker thread, as the asynchronous commands are.
        async_workers().submit(
            [r = std::make_shared<Responder>(std::move(call.responder))] { r->resolve_json("\"from a worker\""); });
        return true;
      }
      if (call.cmd == "dropped") {
        // Moved into a local so that it is destroyed unanswered on return; the page must then see
        // a rejection with Responder::kDroppedText and not a promise that never settles.
        Responder gone = std::move(call.responder);
        return true;
      }
      return false;
    });
    WindowConfig main;
    main.label = "main";
    main.url = "index.html";
    main.visible = false;
    auto w = app_->create_window(main);
    ASSERT_TRUE(w.ok());
    view_ = (*w)->web_view();
    ASSERT_TRUE(load_finished());
  }

  // The document has loaded and the page's code has put its event entry in
  // place. That code loads with the page's first frame, which a hidden window
  // does not get: it comes a moment after the load, and it replaces what the
  // host's script set up.
  static bool load_finished() {
    // The two waits run in this order because the script can only be asked once a document is
    // there. A run_js result that is an error or {"thrown": ...} object compares unequal to true,
    // so polling just goes on.
    return spin_until([] { return !webkit_web_view_is_loading(view_); }) &&
           spin_until([] { return run_js("return typeof window.__OVD__?.onEvent === 'function';") == true; });
  }

  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }

  // Runs an async function body in the page and returns its value as JSON
  // (an exception becomes {"thrown": message}).
  static json run_js(const std::string& body) {
    // The optional keeps "no answer yet" apart from an answer that is JSON null, which is a valid
    // result of a script.
    struct Out {
      std::optional<json> value;
    } out;
    // The inner await is what lets the catch see a rejected promise; returning the promise
    // directly would let it reject outside the try. A thrown value without a message, such as a
    // plain string or null, goes through String(e).
    const std::string wrapped = "try { return await (async () => { " + body +
                                " })(); } catch (e) { return { thrown: e && e.message !== undefined ? e.message : "
                                "String(e) }; }";
    // The result arrives through the main context, so it is delivered only while that context is
    // being run. Length -1 means the script ends at its first NUL byte.
    webkit_web_view_call_async_javascript_function(
        view_, wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          auto* o = static_cast<Out*>(data);
          GError* error = nullptr;
          JSCValue* v = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
          if (!v) {
            o->value = json{{"error", error ? error->message : "?"}};
            if (error) g_error_free(error);
            return;
          }
          // undefined has no JSON form, so a body that returns nothing is reported as null.
          if (jsc_value_is_undefined(v)) {
            o->value = nullptr;
          } else {
            gchar* text = jsc_value_to_json(v, 0);
            // Parsing with exceptions off yields a discarded value on bad text, so nothing is
            // thrown through the C callback and the wait still ends.
            o->value = text ? json::parse(text, nullptr, false) : json();
            g_free(text);
          }
          g_object_unref(v);
        },
        &out);
    // EXPECT and not ASSERT, since ASSERT needs a function returning void; after a timeout the
    // caller gets JSON null.
    EXPECT_TRUE(spin_until([&] { return out.value.has_value(); }));
    return out.value.value_or(json());
  }

  // dump() quotes the command name as a JavaScript string literal and writes the arguments as an
  // object literal. The reply is the JSON text itself, so a command answering false compares equal
  // to the string "false", and a refusal to {"thrown": text}.
  static json invoke(const std::string& cmd, const json& args = json::object()) {
    return run_js("return await window.webkit.messageHandlers.ipc.postMessage({cmd: " + json(cmd).dump() +
                  ", args: " + args.dump() + "});");
  }

  static Application* app_;
  static WebKitWebView* view_;
};

Application* HostFixture::app_ = nullptr;
WebKitWebView* HostFixture::view_ = nullptr;

TEST_F(HostFixture, page_is_served_from_the_app_origin_in_a_secure_context) {
  EXPECT_EQ(std::string(webkit_web_view_get_uri(view_)), "ovd://localhost/index.html");
  // Browsers expose crypto.randomUUID only in secure contexts, so its type confirms the first
  // value by a second route.
  EXPECT_EQ(run_js("return [window.isSecureContext, typeof crypto.randomUUID, window.__OVD__.label];"),
            json::parse(R"([true, "function", "main"])"));
}

TEST_F(HostFixture, scheme_answers_with_content_types_and_the_policy_on_html_only) {
  // The script and style paths are read from the loaded document, so the test does not depend on
  // the file names of a build.
  const json r = run_js(R"(
    const script = document.querySelector('script[type="module"]').getAttribute('src');
    const style = document.querySelector('link[rel="stylesheet"][href^="/"]').getAttribute('href');
    const out = {};
    for (const [name, path] of [['root', '/'], ['index', '/index.html'], ['route', '/quickchat'],
                                ['nested', '/settings/'], ['script', script], ['style', style]]) {
      const res = await fetch(path);
      out[name] = { status: res.status, type: res.headers.get('content-type'),
                    csp: res.headers.get('content-security-policy'), body: await res.text() };
    }
    return out;)");
  ASSERT_TRUE(r.is_object()) << r.dump();
  const std::string index = r["index"]["body"];
  EXPECT_NE(index.find("<div id=\"root\">"), std::string::npos);
  for (const char* name : {"root", "index", "route", "nested"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(r[name]["status"], 200);
    EXPECT_EQ(r[name]["type"], "text/html; charset=utf-8");
    EXPECT_EQ(r[name]["body"], index);  // every route is the entry document
    const std::string csp = r[name]["csp"];
    // rfind with position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(csp.rfind("default-src 'self'; connect-src 'self' ipc: ", 0), 0u) << csp;
    EXPECT_NE(csp.find("script-src 'self' 'sha256-"), std::string::npos) << csp;
    EXPECT_EQ(csp.find("nonce-"), std::string::npos) << csp;
    EXPECT_NE(csp.find("frame-ancestors 'none'"), std::string::npos) << csp;
  }
  EXPECT_EQ(r["script"]["type"], "text/javascript");
  // headers.get gives null for an absent header, which arrives here as JSON null.
  EXPECT_TRUE(r["script"]["csp"].is_null());
  EXPECT_EQ(r["style"]["type"], "text/css");
  EXPECT_TRUE(r["style"]["csp"].is_null());
}

TEST_F(HostFixture, policy_header_is_enforced_on_the_page) {
  // An allowed inline script would run during appendChild, so its flag needs no wait; the
  // violation events are queued, and the zero timeout lets them arrive before the list is read.
  // Sorting removes their order from the comparison.
  const json r = run_js(R"(
    const violated = [];
    document.addEventListener('securitypolicyviolation', (e) => violated.push(e.effectiveDirective));
    window.__inlineRan = false;
    const s = document.createElement('script');
    s.textContent = 'window.__inlineRan = true;';
    document.body.appendChild(s);
    const d = document.createElement('div');
    d.setAttribute('style', 'width: 37px');
    document.body.appendChild(d);
    let fetched;
    try { await fetch('https://example.invalid/'); fetched = 'sent'; } catch { fetched = 'refused'; }
    await new Promise((r) => setTimeout(r, 0));
    return [window.__inlineRan, d.getBoundingClientRect().width, fetched, violated.sort()];)");
  // The .invalid host would fail to load even without a policy, so it is the "connect-src" entry
  // that proves the refusal. The width of 37 shows that style attributes are let through, and no
  // style directive is reported.
  EXPECT_EQ(r, json::parse(R"([false, 37, "refused", ["connect-src", "script-src-elem"]])"));
}

TEST_F(HostFixture, commands_answer_once_with_their_value_or_error_text) {
  EXPECT_EQ(invoke("echo", {{"a", 1}, {"b", "x"}}), json::parse(R"({"a":1,"b":"x"})").dump());
  EXPECT_EQ(invoke("fails"), json({{"thrown", "the one error text"}}));
  EXPECT_EQ(invoke("later"), "\"from a worker\"");
  EXPECT_EQ(invoke("dropped"), json({{"thrown", Responder::kDroppedText}}));
  EXPECT_EQ(invoke("nothing_here"), json({{"thrown", "command nothing_here not found"}}));
  EXPECT_EQ(invoke("plugin:window|maximize"), json({{"thrown", "plugin:window|maximize not allowed by ACL"}}));
  EXPECT_EQ(invoke("plugin:window|is_visible"), "false");
  EXPECT_EQ(invoke("plugin:window|get_all_windows"), "[\"main\"]");
}

TEST_F(HostFixture, a_message_is_the_object_or_its_json_text) {
  EXPECT_EQ(run_js(R"(return await window.webkit.messageHandlers.ipc.postMessage(
                         JSON.stringify({cmd: 'echo', args: {a: [1, 'x'], b: '\u00e6\u2028'}}));)"),
            json::parse(R"({"a":[1,"x"],"b":"\u00e6\u2028"})").dump());
  EXPECT_EQ(run_js("return await window.webkit.messageHandlers.ipc.postMessage('{\"cmd\":\"echo\"}');"), "{}");
}

TEST_F(HostFixture, malformed_messages_are_refused) {
  // Each entry is JavaScript source pasted into the call: text that is not JSON, JSON that is not
  // an object, a cmd that is not text, cut-off JSON, then an object and a bare number sent as
  // values.
  for (const char* message : {"'echo'", "'[1]'", "'{\"cmd\":7}'", "'{\"cmd\":\"echo\"'", "{cmd: 7}", "7"}) {
    EXPECT_EQ(run_js(std::string("return await window.webkit.messageHandlers.ipc.postMessage(") + message + ");"),
              json({{"thrown", "invalid command message: expected {cmd, args}"}}))
        << message;
  }
  // Arguments that are not an object read as no arguments.
  EXPECT_EQ(run_js("return await window.webkit.messageHandlers.ipc.postMessage({cmd: 'echo', args: [1]});"), "{}");
  EXPECT_EQ(run_js("return await window.webkit.messageHandlers.ipc.postMessage('[\"echo\", {}]');"),
            json({{"thrown", "invalid command message: expected {cmd, args}"}}));
}

TEST_F(HostFixture, a_message_sent_as_its_json_text_reads_as_the_value) {
  EXPECT_EQ(
      run_js(
          R"(return await window.webkit.messageHandlers.ipc.postMessage('{"cmd":"echo","args":{"a":[1,255],"b":"x\\"y"}}');)"),
      json::parse(R"({"a":[1,255],"b":"x\"y"})").dump());
}

TEST_F(HostFixture, events_reach_listeners_in_order_until_the_page_is_replaced) {
  // The wrapper records each call and still passes it on to the page's own entry. Payloads arrive
  // as JSON text, hence the JSON.parse.
  const char* capture = R"(
    window.__got = [];
    const original = window.__OVD__.onEvent;
    window.__OVD__.onEvent = (e, ids, p) => { window.__got.push([e, ids, JSON.parse(p)]); original(e, ids, p); };
    return null;)";
  run_js(capture);
  const ViewId view = app_->window("main")->view_id();
  // 7 is the listener id, which comes back in the ids array of each recorded call.
  event_hub().listen(view, "tick", 7);
  for (int i = 0; i < 3; ++i) event_hub().emit("tick", std::to_string(i));
  // From a worker, after the main-thread emissions: still in order.
  std::thread([] { emit_from_any_thread("tick", "\"\\u2028 odd \\\"text\\\"\""); }).join();
  bool flushed = false;
  post_to_main([&] { flushed = true; });  // FIFO: the worker's emission has run once this has
  ASSERT_TRUE(spin_until([&] { return flushed; }));
  // Nothing listens for "other", so it must be missing from the recorded calls.
  event_hub().emit("other", "1");
  // Scripts reach the page in the order they were sent, so the events are in before this runs.
  EXPECT_EQ(run_js("return window.__got;"),
            json::parse(R"([["tick",[7],0],["tick",[7],1],["tick",[7],2],["tick",[7],"\u2028 odd \"text\""]])"));

  webkit_web_view_reload(view_);
  ASSERT_TRUE(load_finished());
  // A reload starts with a fresh window object, so the recorder has to be installed again, and
  // only after load_finished, or the page's code would overwrite it. The empty list then shows
  // that listener 7 did not outlive the old page.
  run_js(capture);
  event_hub().emit("tick", "9");
  EXPECT_EQ(run_js("return window.__got;"), json::array());
}

}  // namespace
}  // namespace ovd::webhost

namespace ovd::webhost {
namespace {

TEST(WindowOptions, label_and_address_are_required_and_checked) {
  // A label of the wrong type counts as missing, while an empty one has its own text. A url of the
  // wrong type is an error, unlike the optional "center" further down.
  const std::pair<const char*, const char*> refused[] = {
      {R"({"url": "/x"})", "window options: missing label"},
      {R"({"label": 3})", "window options: missing label"},
      {R"({"label": ""})", "window options: empty label"},
      {R"({"label": "a b"})", "window label a b may hold only letters, digits, -, _, / and :"},
      {R"({"label": "x", "url": 5})", "window options: url must be text"},
      {R"([1])", "window options must be an object"},
  };
  for (const auto& [text, error] : refused) {
    SCOPED_TRACE(text);
    auto r = read_window_options(nlohmann::json::parse(text));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text, error);
  }
  auto r = read_window_options(nlohmann::json::parse(
      R"({"label": "quickchat", "url": "/quickchat", "width": 400, "minWidth": 320, "alwaysOnTop": true,
          "skipTaskbar": true, "decorations": false, "maximizable": false, "center": "yes"})"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->label, "quickchat");
  EXPECT_EQ(r->url, "/quickchat");
  EXPECT_EQ(r->width, 400);
  EXPECT_EQ(r->min_width, 320);
  EXPECT_TRUE(r->always_on_top);
  EXPECT_TRUE(r->skip_taskbar);
  EXPECT_FALSE(r->decorations);
  EXPECT_FALSE(r->maximizable);
  EXPECT_FALSE(r->center);  // a member of the wrong type keeps the default
  // With only a label given, the address falls back to the entry document.
  EXPECT_EQ(read_window_options(nlohmann::json::parse(R"({"label": "w"})"))->url, "index.html");
}

}  // namespace
}  // namespace ovd::webhost
