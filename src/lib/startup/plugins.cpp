// Wiring of the plug-ins and the desktop furniture that live in their own
// modules of the host layer.
#include "plugins.hpp"

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lib/app_context.hpp"
#include "lib/platform/app_dirs.hpp"
#include "webhost/core/app_commands.hpp"
#include "webhost/core/event_commands.hpp"
#include "webhost/core/events.hpp"
#include "webhost/core/sql_plugin.hpp"
#include "webhost/gtk/dialog_plugin.hpp"
#include "webhost/gtk/global_shortcut.hpp"
#include "webhost/core/shell_plugin.hpp"
#include "webhost/gtk/tray_icon.hpp"
#include "webhost/gtk/web_window.hpp"

namespace ovd::startup {
namespace {

// Lives until exit: asynchronous statements may still be answering when the loop ends.
std::unique_ptr<webhost::SqlPlugin>& sql_plugin() {
  static auto* plugin = new std::unique_ptr<webhost::SqlPlugin>();
  return *plugin;
}

std::unique_ptr<webhost::TrayIcon>& tray() {
  static std::unique_ptr<webhost::TrayIcon> icon;
  return icon;
}

std::unique_ptr<webhost::GlobalShortcut>& shortcut() {
  static std::unique_ptr<webhost::GlobalShortcut> plugin;
  return plugin;
}

}  // namespace

void register_plugins(webhost::Builder& builder) {
  // SQL first: setting it up opens the preloaded databases ("sqlite:ovd.db")
  // in the configuration folder before the loop runs.
  builder.plugin("sql", [](webhost::Application& app) -> Result<void> {
    std::vector<std::string> preload;
    const auto& sql_config = app.config().plugins.value("sql", nlohmann::json::object());
    for (const auto& entry : sql_config.value("preload", nlohmann::json::array()))
      if (entry.is_string()) preload.push_back(entry.get<std::string>());
    sql_plugin() = std::make_unique<webhost::SqlPlugin>(platform::app_config_dir());
    if (auto r = sql_plugin()->preload(preload); !r) return fail("sql: " + r.error().text);
    sql_plugin()->register_commands(app.router());
    // The framework's own event and app commands come with the first plug-in.
    webhost::register_event_commands(app.router(), webhost::event_hub());
    webhost::register_app_commands(app.router(), {app.config().name, app.config().version});
    return {};
  });
  builder.plugin("shell", [](webhost::Application& app) -> Result<void> {
    webhost::register_shell_plugin(app.router());
    app.add_start_script(webhost::shell_start_script());
    return {};
  });
  builder.plugin("global-shortcut", [](webhost::Application&) -> Result<void> {
    shortcut() = webhost::GlobalShortcut::create();
    return {};
  });
  builder.plugin("dialog", [](webhost::Application& app) -> Result<void> {
    webhost::register_dialog_plugin(app.router(), [&app](const std::string& label) -> GtkWindow* {
      auto* w = app.window(label);
      return w ? w->gtk_window() : nullptr;
    });
    app.add_start_script(webhost::dialog_start_script());
    return {};
  });
}

Result<void> create_tray_icon(const std::string& id, const std::string& tooltip) {
  auto icon = webhost::TrayIcon::create(id, tooltip);
  if (!icon) return std::move(icon).take_error();
  tray() = std::move(*icon);
  return {};
}

Result<void> set_tray_tooltip(const std::string& text) {
  if (tray()) return tray()->set_tooltip(text);
  return {};
}

bool bind_global_shortcut(const std::string& accelerator, std::function<void(bool pressed)> handler) {
  return shortcut() && shortcut()->bind(accelerator, std::move(handler));
}

}  // namespace ovd::startup
