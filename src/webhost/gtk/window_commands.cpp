/*
 * Binds page calls to window operations through the application's router. Most commands go through
 * add_op, which finds the window first and runs the operation only when there is one, so an
 * operation's body can rely on its window and a failed lookup has already been answered. Creating
 * a window takes another path: the options become a WindowConfig, which the Application turns into
 * a window. Bad input is turned down before any window is changed or made.
 */
#include "webhost/gtk/window_commands.hpp"

#include <functional>

#include "base/ascii.hpp"
#include "webhost/gtk/application.hpp"
#include "webhost/gtk/web_window.hpp"

namespace ovd::webhost {
namespace {

using WindowOp = std::function<void(WebWindow&, Call&)>;

// A label that is present but not text is ignored and the caller's own window is used. A null
// result means the call has already been rejected, so the caller must not answer it again.
WebWindow* target(Application& app, Call& call) {
  std::string label = call.caller.window_label;
  if (auto it = call.args.find("label"); it != call.args.end() && it->is_string()) label = it->get<std::string>();
  WebWindow* w = app.window(label);
  if (!w) call.responder.reject("window not found: " + label);
  return w;
}

// The stored handler keeps a reference to app and owns op, so app must outlive the router's
// entries.
void add_op(Application& app, const std::string& name, WindowOp op) {
  app.router().add("plugin:window|" + name, [&app, op = std::move(op)](Call& call) {
    if (WebWindow* w = target(app, call)) op(*w, call);
  });
}

// An action that answers null (answered before it runs: closing a window
// may end the page that waits for the answer).
void add_action(Application& app, const std::string& name, void (WebWindow::*action)()) {
  add_op(app, name, [action](WebWindow& w, Call& call) {
    call.responder.resolve_null();
    (w.*action)();
  });
}

void add_query(Application& app, const std::string& name, bool (WebWindow::*query)() const) {
  add_op(app, name,
         [query](WebWindow& w, Call& call) { call.responder.resolve_json((w.*query)() ? "true" : "false"); });
}

// A size or position argument: {value: {width, height}} (also under a
// "Logical" or "Physical" member, physical pixels divided by the window's
// scale) or the two members at the top level.
std::optional<std::pair<double, double>> read_pair(const nlohmann::json& args, const char* a, const char* b,
                                                   int scale) {
  // Both members must be numbers, or there is no pair. With a divisor of 2, {width: 800, height:
  // 600} gives 400 and 300.
  auto pick = [&](const nlohmann::json& j, double divisor) -> std::optional<std::pair<double, double>> {
    if (j.is_object() && j.contains(a) && j.contains(b) && j[a].is_number() && j[b].is_number())
      return std::pair{j[a].get<double>() / divisor, j[b].get<double>() / divisor};
    return std::nullopt;
  };
  // Without a "value" member the arguments themselves are read. A "value" that is present but
  // malformed is not made good from the top level.
  const nlohmann::json* value = args.contains("value") ? &args["value"] : &args;
  if (value->is_object()) {
    if (value->contains("Logical")) return pick((*value)["Logical"], 1);
    // A scale of zero or less would spoil the division, so it counts as 1.
    if (value->contains("Physical")) return pick((*value)["Physical"], scale > 0 ? scale : 1);
    // The tagged form names its unit beside the data, and no "type" means logical. {type:
    // "Physical", data: {x: 300, y: 150}} at scale 2 gives 150 and 75.
    if (value->contains("data")) {
      const bool physical = value->value("type", "Logical") == "Physical";
      return pick((*value)["data"], physical && scale > 0 ? scale : 1);
    }
  }
  return pick(*value, 1);
}

void create_from(Application& app, Call& call) {
  const nlohmann::json* options = &call.args;
  // The options may sit under "options" or be the arguments themselves.
  if (auto it = call.args.find("options"); it != call.args.end()) options = &*it;
  auto config = read_window_options(*options);
  if (!config) {
    call.responder.reject(config.error().text);
    return;
  }
  if (auto r = app.create_window(*config); !r) {
    call.responder.reject(r.error().text);
    return;
  }
  call.responder.resolve_null();
}

}  // namespace

// Label and url are strict, while the other options are lenient: one that is absent or of the
// wrong type leaves the WindowConfig default in place.
Result<WindowConfig> read_window_options(const nlohmann::json& o) {
  if (!o.is_object()) return fail("window options must be an object");
  WindowConfig c;
  c.create = true;
  if (!o.contains("label") || !o["label"].is_string()) return fail("window options: missing label");
  c.label = o["label"].get<std::string>();
  if (c.label.empty()) return fail("window options: empty label");
  // The check goes byte by byte, so "main-2" passes and "main 2" is refused.
  for (char ch : c.label)
    if (!ascii::is_alnum(ch) && ch != '-' && ch != '_' && ch != '/' && ch != ':')
      return fail("window label " + c.label + " may hold only letters, digits, -, _, / and :");
  c.url = o.contains("url") && o["url"].is_string() ? o["url"].get<std::string>() : "index.html";
  // An absent url has become index.html by now, but one of another type is an error and does not
  // fall back.
  if (o.contains("url") && !o["url"].is_string()) return fail("window options: url must be text");
  auto text = [&](const char* key, std::string& out) {
    if (o.contains(key) && o[key].is_string()) out = o[key].get<std::string>();
  };
  auto number = [&](const char* key, double& out) {
    if (o.contains(key) && o[key].is_number()) out = o[key].get<double>();
  };
  // The field stays unset when the option is absent, which keeps "not given" apart from zero.
  auto opt_number = [&](const char* key, std::optional<double>& out) {
    if (o.contains(key) && o[key].is_number()) out = o[key].get<double>();
  };
  auto flag = [&](const char* key, bool& out) {
    if (o.contains(key) && o[key].is_boolean()) out = o[key].get<bool>();
  };
  text("title", c.title);
  number("width", c.width);
  number("height", c.height);
  opt_number("minWidth", c.min_width);
  opt_number("minHeight", c.min_height);
  opt_number("maxWidth", c.max_width);
  opt_number("maxHeight", c.max_height);
  opt_number("x", c.x);
  opt_number("y", c.y);
  flag("center", c.center);
  flag("maximized", c.maximized);
  flag("decorations", c.decorations);
  flag("resizable", c.resizable);
  flag("maximizable", c.maximizable);
  flag("minimizable", c.minimizable);
  flag("closable", c.closable);
  flag("visible", c.visible);
  flag("focus", c.focus);
  flag("focusable", c.focusable);
  flag("fullscreen", c.fullscreen);
  flag("transparent", c.transparent);
  flag("alwaysOnTop", c.always_on_top);
  flag("alwaysOnBottom", c.always_on_bottom);
  flag("visibleOnAllWorkspaces", c.visible_on_all_workspaces);
  flag("skipTaskbar", c.skip_taskbar);
  flag("shadow", c.shadow);
  return c;
}

void register_window_commands(Application& app) {
  add_action(app, "minimize", &WebWindow::minimize);
  add_action(app, "unminimize", &WebWindow::unminimize);
  add_action(app, "toggle_maximize", &WebWindow::toggle_maximize);
  add_action(app, "internal_toggle_maximize", &WebWindow::toggle_maximize);
  add_action(app, "close", &WebWindow::close);
  add_action(app, "hide", &WebWindow::hide);
  add_action(app, "show", &WebWindow::show);
  add_action(app, "set_focus", &WebWindow::focus);
  add_action(app, "center", &WebWindow::center);
  add_action(app, "start_dragging", &WebWindow::start_dragging);
  add_query(app, "is_visible", &WebWindow::is_visible);
  add_query(app, "is_maximized", &WebWindow::is_maximized);
  add_query(app, "is_minimized", &WebWindow::is_minimized);

  add_op(app, "set_size", [](WebWindow& w, Call& call) {
    // The scale is that of the window being resized, which need not be the caller's.
    auto size = read_pair(call.args, "width", "height", gtk_widget_get_scale_factor(GTK_WIDGET(w.gtk_window())));
    if (!size) return call.responder.reject("set_size: expected a width and a height");
    w.set_size(size->first, size->second);
    call.responder.resolve_null();
  });
  add_op(app, "set_position", [](WebWindow& w, Call& call) {
    auto pos = read_pair(call.args, "x", "y", gtk_widget_get_scale_factor(GTK_WIDGET(w.gtk_window())));
    if (!pos) return call.responder.reject("set_position: expected x and y");
    w.set_position(pos->first, pos->second);
    call.responder.resolve_null();
  });

  // This and the two create commands bypass target, so a `label` argument does not select a window
  // for them.
  app.router().add("plugin:window|get_all_windows",
                   [&app](Call& call) { call.responder.resolve_json(nlohmann::json(app.window_labels()).dump()); });
  app.router().add("plugin:window|create", [&app](Call& call) { create_from(app, call); });
  app.router().add("plugin:webview|create_webview_window", [&app](Call& call) { create_from(app, call); });
}

}  // namespace ovd::webhost
