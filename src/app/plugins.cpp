#include "app/plugins.hpp"

#include <memory>
#include <string>
#include <vector>

#include "lib/database_failure.hpp"
#include "lib/platform/app_dirs.hpp"
#include "webhost/core/shell_plugin.hpp"
#include "webhost/gtk/dialog_plugin.hpp"
#include "webhost/gtk/error_dialog.hpp"
#include "webhost/gtk/global_shortcut.hpp"
#include "webhost/gtk/tray_icon.hpp"
#include "webhost/gtk/web_window.hpp"

namespace ovd::app {
namespace {

// Lives until exit: asynchronous statements may still be answering when the loop ends.
std::unique_ptr<webhost::SqlPlugin>& sql() {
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

// The program cannot go on without its database, and has no window yet to
// say so in: a message box tells the user what is wrong with which file, in
// the stored interface language, before the program ends.
void explain_database_failure(const webhost::PreloadFailure& failure, const std::string& reason) {
  const std::string language = failure.folder ? "en" : stored_interface_language(failure.file);
  const auto m = database_failure_message(failure, language, reason);
  webhost::show_error_dialog(m.title, m.summary, m.details, m.close);
}

}  // namespace

void register_plugins(webhost::Builder& builder, const AppContext& ctx) {
  // SQL first: setting it up opens the preloaded databases ("sqlite:ovd.db")
  // in the configuration folder before the loop runs.
  builder.plugin("sql", [preload = ctx.sql_preload](webhost::Application&) -> Result<void> {
    sql() = std::make_unique<webhost::SqlPlugin>(platform::app_config_dir());
    webhost::PreloadFailure failure;
    if (auto r = sql()->preload(preload, &failure); !r) {
      explain_database_failure(failure, r.error().text);
      return r;  // the builder names the plug-in
    }
    return {};
  });
  builder.plugin("shell", [](webhost::Application& app) -> Result<void> {
    app.add_start_script(webhost::shell_start_script());
    return {};
  });
  builder.plugin("global-shortcut", [](webhost::Application&) -> Result<void> {
    shortcut() = webhost::GlobalShortcut::create();
    return {};
  });
  builder.plugin("dialog", [](webhost::Application& app) -> Result<void> {
    app.add_start_script(webhost::dialog_start_script());
    return {};
  });
}

webhost::SqlPlugin& sql_plugin() { return *sql(); }

void register_gtk_dialogs(webhost::Application& app, webhost::Router& router) {
  webhost::register_dialog_plugin(router, [&app](const std::string& label) -> GtkWindow* {
    auto* w = app.window(label);
    return w ? w->gtk_window() : nullptr;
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

bool bind_global_shortcut(const std::string& accelerator, webhost::GlobalShortcut::Handler handler) {
  return shortcut() && shortcut()->bind(accelerator, std::move(handler));
}

}  // namespace ovd::app
