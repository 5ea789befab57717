// Debug lines (fallbacks, refused navigations) show only with G_MESSAGES_DEBUG=ovd-webhost (or all).
#define G_LOG_DOMAIN "ovd-webhost"

#include "webhost/gtk/application.hpp"

#include <gdk/gdkx.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "webhost/core/events.hpp"
#include "webhost/core/launcher.hpp"
#include "webhost/core/shell_scope.hpp"
#include "webhost/gtk/asset_scheme.hpp"
#include "webhost/gtk/channel_seal.hpp"
#include "webhost/gtk/web_window.hpp"
#include "webhost/gtk/window_commands.hpp"

namespace ovd::webhost {
namespace {

// The drag regions of the page: a press of the left button on an element
// marked data-ovd-drag-region (outside its controls) moves the window, a
// double press toggles maximise.
constexpr const char* kDragRegionScript = R"JS((function () {
  const interactive = 'button, input, textarea, select, option, a[href], label, [contenteditable=""], [contenteditable="true"]';
  document.addEventListener('mousedown', function (e) {
    if (e.button !== 0 || !(e.target instanceof Element)) return;
    const region = e.target.closest('[data-ovd-drag-region]');
    if (!region) return;
    const control = e.target.closest(interactive);
    if (control && region.contains(control)) return;
    const ipc = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc;
    if (!ipc) return;
    const label = (window.__OVD__ && window.__OVD__.label) || 'main';
    const cmd = e.detail === 2 ? 'plugin:window|internal_toggle_maximize' : 'plugin:window|start_dragging';
    e.preventDefault();
    ipc.postMessage({ cmd: cmd, args: { label: label } }).catch(function () {});
  }, true);
})();)JS";

}  // namespace

Result<void> init_toolkit(int* argc, char*** argv) {
  // Frames reach the window through shared memory rather than DMA-BUF: the
  // first frame comes about a third sooner (no GPU buffer set-up), and it
  // avoids the empty windows some GPU drivers give with DMA-BUF. Set before
  // any other thread exists; a value the user set wins.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(argc, argv)) {
    const char* display = g_getenv("DISPLAY");
    return fail(std::string("cannot open display: ") + (display ? display : ""));
  }
  return {};
}

Application::Application(ApplicationConfig config) : config_(std::move(config)), router_(AppOrigin(config_.scheme)) {
  router_.set_capability(config_.capability);
  setup_context();
  register_window_commands(*this);
  start_scripts_.emplace_back(kDragRegionScript);
  if (config_.default_icon_rgba) {
    GBytesPtr bytes(g_bytes_new(config_.default_icon_rgba->data(), config_.default_icon_rgba->size()));
    GObjectPtr<GdkPixbuf> icon(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4));
    gtk_window_set_default_icon(icon.get());
  }
}

Application::~Application() {
  windows_.clear();
  if (loop_) g_main_loop_unref(loop_);
}

void Application::setup_context() {
  // Persistent website data under the identifier's XDG folders: both
  // windows share one context, hence one localStorage with storage events.
  GCharPtr data_dir(g_build_filename(g_get_user_data_dir(), config_.identifier.c_str(), nullptr));
  GCharPtr cache_dir(g_build_filename(g_get_user_cache_dir(), config_.identifier.c_str(), nullptr));
  GObjectPtr<WebKitWebsiteDataManager> data(
      WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir.get(),
                                               "base-cache-directory", cache_dir.get(), nullptr)));
  context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));
  // Every resource comes from the embedded table; memory caches only cost.
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  auto* security = webkit_web_context_get_security_manager(context_.get());
  const std::string& scheme = origin().scheme();
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  register_app_scheme(context_.get(), origin(), *config_.assets, csp_with_script_hashes(config_.csp, *config_.assets));

  settings_.reset(webkit_settings_new());
  // No accelerated compositing: no GL context to create before the first
  // frame and none to keep in memory; this page has nothing that needs it.
  webkit_settings_set_hardware_acceleration_policy(settings_.get(), WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_javascript_can_access_clipboard(settings_.get(), TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings_.get(), FALSE);
#ifdef OVD_TEST_HOOKS
  webkit_settings_set_enable_developer_extras(settings_.get(), TRUE);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings_.get(), TRUE);
#endif
}

#ifdef OVD_TEST_HOOKS
namespace {

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer app) {
  auto* main = static_cast<Application*>(app)->window("main");
  return main ? main->web_view() : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer app) {
  auto* self = static_cast<Application*>(app);
  auto* info = webkit_application_info_new();
  webkit_application_info_set_name(info, self->config().name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(self->config().version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, static_cast<guint64>(major), static_cast<guint64>(minor),
                                      static_cast<guint64>(micro));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), app);
}

}  // namespace

void Application::set_test_hooks(TestHooks hooks) {
  hooks_ = std::move(hooks);
  if (hooks_.automation) {
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started), this);
  }
}
#endif

void Application::add_start_script(std::string source) { start_scripts_.push_back(std::move(source)); }

WebKitWebView* Application::new_web_view(WebKitUserContentManager* ucm) {
  std::vector<const char*> names;
  std::vector<GValue> values;
  auto add = [&](const char* name, GType type, auto set) {
    names.push_back(name);
    GValue v = G_VALUE_INIT;
    g_value_init(&v, type);
    set(&v);
    values.push_back(v);
  };
  // Later windows share the first window's web process: one process for
  // both pages keeps memory down, and the pages are the same application.
  if (!windows_.empty())
    add("related-view", WEBKIT_TYPE_WEB_VIEW, [&](GValue* v) { g_value_set_object(v, windows_.front()->web_view()); });
  else add("web-context", WEBKIT_TYPE_WEB_CONTEXT, [&](GValue* v) { g_value_set_object(v, context_.get()); });
  add("user-content-manager", WEBKIT_TYPE_USER_CONTENT_MANAGER, [&](GValue* v) { g_value_set_object(v, ucm); });
  add("settings", WEBKIT_TYPE_SETTINGS, [&](GValue* v) { g_value_set_object(v, settings_.get()); });
#ifdef OVD_TEST_HOOKS
  if (hooks_.automation)
    add("is-controlled-by-automation", G_TYPE_BOOLEAN, [](GValue* v) { g_value_set_boolean(v, TRUE); });
#endif
  GObject* view =
      g_object_new_with_properties(WEBKIT_TYPE_WEB_VIEW, static_cast<guint>(names.size()), names.data(), values.data());
  for (auto& v : values) g_value_unset(&v);
  return WEBKIT_WEB_VIEW(view);
}

Result<WebWindow*> Application::create_window(const WindowConfig& config) {
  if (window(config.label)) return fail("a window with the label " + config.label + " already exists");
  auto uri = origin().app_url(config.url);
  if (!uri) return fail("window address refused: " + config.url);

  auto* ucm = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "ipc", nullptr);
  // The seal before anything can post a message; then the label, so every
  // later script and the page can read it.
  std::string seal = new_channel_seal();
  nlohmann::json label = config.label;
  std::vector<std::string> scripts{
      channel_seal_script(seal),
      "window.__OVD__ = Object.assign(window.__OVD__ || {}, { label: " + label.dump() + " });"};
  scripts.insert(scripts.end(), start_scripts_.begin(), start_scripts_.end());
  for (const auto& source : scripts) {
    UserScriptPtr script(webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(ucm, script.get());
  }
  WebKitWebView* view = new_web_view(ucm);
  g_object_unref(ucm);  // the web view holds it

  const ViewId id = next_view_id_++;
  windows_.push_back(std::make_unique<WebWindow>(*this, config, id, view, ucm, std::move(seal)));
  WebWindow* w = windows_.back().get();
  w->load(*uri);
  w->open();
  return w;
}

WebWindow* Application::window(std::string_view label) const {
  for (const auto& w : windows_)
    if (w->label() == label) return w.get();
  return nullptr;
}

std::vector<std::string> Application::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& w : windows_) labels.push_back(w->label());
  return labels;
}

void Application::window_destroyed(const std::string& label) {
  auto it = std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w->label() == label; });
  if (it == windows_.end()) return;
  event_hub().remove_view((*it)->view_id());
  windows_.erase(it);
  if (windows_.empty() && loop_) g_main_loop_quit(loop_);
}

bool Application::may_navigate(std::string_view uri) const {
  if (origin().contains(uri)) return true;
  // The empty document of a fresh frame is harmless and has no origin.
  if (uri == "about:blank") return true;
#ifdef OVD_TEST_HOOKS
  const auto& foreign = hooks_.foreign_origin;
  if (!foreign.empty() && uri.substr(0, foreign.size()) == foreign &&
      (uri.size() == foreign.size() || uri[foreign.size()] == '/'))
    return true;
#endif
  return false;
}

void Application::hand_off(const std::string& uri) const {
  if (!shell_scope_allows(uri)) {
    g_debug("navigation to %s refused", uri.c_str());
    return;
  }
  if (auto r = launch_default_handler(config_.browser_launcher, uri); !r) g_warning("%s", r.error().text.c_str());
}

Result<void> Application::run() {
  loop_ = g_main_loop_new(nullptr, FALSE);
  // "Ready" is the loop's first turn: windows and the hook run inside it.
  struct Start {
    Application* app;
    const ReadyHook* hook;
  } start{this, &ready_hook_};
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer data) -> gboolean {
        auto* s = static_cast<Start*>(data);
        for (const auto& config : s->app->config_.windows) {
          if (!config.create) continue;
          if (auto r = s->app->create_window(config); !r) {
            s->app->fatal_ = r.error();
            g_main_loop_quit(s->app->loop_);
            return G_SOURCE_REMOVE;
          }
        }
        if (*s->hook) {
          if (auto r = (*s->hook)(*s->app); !r) {
            s->app->fatal_ = r.error();
            g_main_loop_quit(s->app->loop_);
            return G_SOURCE_REMOVE;
          }
        }
        // Nothing configured and nothing made by the hook: nothing to wait for.
        if (s->app->windows_.empty()) g_main_loop_quit(s->app->loop_);
        return G_SOURCE_REMOVE;
      },
      &start, nullptr);
  g_main_loop_run(loop_);
  if (fatal_) return *fatal_;
  return {};
}

Builder& Builder::plugin(std::string name, PluginSetup setup) {
  plugins_.emplace_back(std::move(name), std::move(setup));
  return *this;
}

Builder& Builder::setup(Application::ReadyHook hook) {
  hook_ = std::move(hook);
  return *this;
}

Result<std::unique_ptr<Application>> Builder::build(ApplicationConfig config) {
  auto app = std::make_unique<Application>(std::move(config));
  app->set_ready_hook(hook_);
  for (auto& [name, setup] : plugins_)
    if (auto r = setup(*app); !r) return fail(name + ": " + r.error().text);
  return app;
}

}  // namespace ovd::webhost
