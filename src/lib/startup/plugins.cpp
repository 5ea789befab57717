// Wiring of the plug-ins that live in their own modules. Each block is used
// once its module is part of the build.
#include "plugins.hpp"

#include <memory>

#include <nlohmann/json.hpp>

#include "lib/app_context.hpp"
#include "webhost/core/events.hpp"
#include "webhost/gtk/web_window.hpp"

#if __has_include("webhost/gtk/dialog_plugin.hpp")
#include "webhost/gtk/dialog_plugin.hpp"
#define OVD_HAVE_DIALOG_PLUGIN 1
#endif
#if __has_include("webhost/gtk/shell_plugin.hpp")
#include "webhost/gtk/shell_plugin.hpp"
#define OVD_HAVE_SHELL_PLUGIN 1
#endif
#if __has_include("webhost/gtk/tray_icon.hpp")
#include "webhost/gtk/tray_icon.hpp"
#define OVD_HAVE_TRAY_ICON 1
#endif
#if __has_include("webhost/gtk/global_shortcut.hpp")
#include "webhost/gtk/global_shortcut.hpp"
#define OVD_HAVE_GLOBAL_SHORTCUT 1
#endif
#if __has_include("webhost/core/event_commands.hpp")
#error "event_commands.hpp is part of the build: register its commands in register_plugins and drop register_interim_event_commands"
#endif

namespace ovd::startup {
namespace {

#ifdef OVD_HAVE_TRAY_ICON
std::unique_ptr<webhost::TrayIcon>& tray() {
  static std::unique_ptr<webhost::TrayIcon> icon;
  return icon;
}
#endif

#ifdef OVD_HAVE_GLOBAL_SHORTCUT
std::unique_ptr<webhost::GlobalShortcut>& shortcut() {
  static std::unique_ptr<webhost::GlobalShortcut> plugin;
  return plugin;
}
#endif

// Interim framework event and app commands over the EventHub, until their
// own module is part of the build.
void register_interim_event_commands(webhost::Application& app) {
  auto& r = app.router();
  auto text = [](const nlohmann::json& args, const char* key) -> std::string {
    auto it = args.find(key);
    return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  auto id = [](const nlohmann::json& args, const char* key) -> std::uint64_t {
    auto it = args.find(key);
    return it != args.end() && it->is_number_unsigned() ? it->get<std::uint64_t>() : 0;
  };
  r.add("plugin:event|listen", [=](webhost::Call& c) {
    webhost::event_hub().listen(c.caller.view, text(c.args, "event"), id(c.args, "handler"));
    c.responder.resolve_json(std::to_string(id(c.args, "handler")));
  });
  r.add("plugin:event|unlisten", [=](webhost::Call& c) {
    webhost::event_hub().unlisten(c.caller.view, text(c.args, "event"), id(c.args, "eventId"));
    c.responder.resolve_null();
  });
  r.add("plugin:event|emit", [=](webhost::Call& c) {
    const auto payload = c.args.contains("payload") ? c.args["payload"].dump() : std::string("null");
    c.responder.resolve_null();
    webhost::event_hub().emit(text(c.args, "event"), payload);
  });
  r.add("plugin:event|emit_to", [=](webhost::Call& c) {
    const auto payload = c.args.contains("payload") ? c.args["payload"].dump() : std::string("null");
    c.responder.resolve_null();
    webhost::event_hub().emit(text(c.args, "event"), payload, text(c.args, "target"));
  });
  r.add("plugin:app|version", [](webhost::Call& c) { c.responder.resolve_json(nlohmann::json(kVersion).dump()); });
  r.add("plugin:app|name", [](webhost::Call& c) { c.responder.resolve_json(nlohmann::json(kProductName).dump()); });
}

}  // namespace

void register_plugins(webhost::Builder& builder) {
  // SQL first: setting it up opens the preloaded database before the loop runs.
  // WIRING: register the SQL plug-in and its preload ("sqlite:ovd.db") here.
  builder.plugin("sql", [](webhost::Application& app) -> Result<void> {
    register_interim_event_commands(app);
    return {};
  });
  builder.plugin("shell", [](webhost::Application& app) -> Result<void> {
#ifdef OVD_HAVE_SHELL_PLUGIN
    webhost::register_shell_plugin(app.router());
    app.add_start_script(webhost::shell_start_script());
#else
    (void)app;
#endif
    return {};
  });
  builder.plugin("global-shortcut", [](webhost::Application&) -> Result<void> {
#ifdef OVD_HAVE_GLOBAL_SHORTCUT
    shortcut() = webhost::GlobalShortcut::create();
#endif
    return {};
  });
  builder.plugin("dialog", [](webhost::Application& app) -> Result<void> {
#ifdef OVD_HAVE_DIALOG_PLUGIN
    webhost::register_dialog_plugin(app.router(), [&app](const std::string& label) -> GtkWindow* {
      auto* w = app.window(label);
      return w ? w->gtk_window() : nullptr;
    });
    app.add_start_script(webhost::dialog_start_script());
#else
    (void)app;
#endif
    return {};
  });
}

Result<void> create_tray_icon(const std::string& id, const std::string& tooltip) {
#ifdef OVD_HAVE_TRAY_ICON
  auto icon = webhost::TrayIcon::create(id, tooltip);
  if (!icon) return std::move(icon).take_error();
  tray() = std::move(*icon);
#else
  (void)id;
  (void)tooltip;
#endif
  return {};
}

Result<void> set_tray_tooltip(const std::string& text) {
#ifdef OVD_HAVE_TRAY_ICON
  if (tray()) return tray()->set_tooltip(text);
#else
  (void)text;
#endif
  return {};
}

bool bind_global_shortcut(const std::string& accelerator, std::function<void(bool pressed)> handler) {
#ifdef OVD_HAVE_GLOBAL_SHORTCUT
  return shortcut() && shortcut()->bind(accelerator, std::move(handler));
#else
  (void)accelerator;
  (void)handler;
  return false;
#endif
}

}  // namespace ovd::startup
