// Debug lines (fallbacks, refused navigations) show only with G_MESSAGES_DEBUG=ovd-webhost (or all).
#define G_LOG_DOMAIN "ovd-webhost"

#include "webhost/gtk/web_window.hpp"

#include <gdk/gdkx.h>
#include <jsc/jsc.h>

#include <nlohmann/json.hpp>

#include <memory>

#include "base/secret.hpp"
#include "webhost/core/capability.hpp"
#include "webhost/core/events.hpp"
#include "webhost/core/json_text.hpp"
#include "webhost/core/main_thread.hpp"
#include "webhost/core/message_json.hpp"
#include "webhost/gtk/application.hpp"
#include "webhost/gtk/gtk_ptr.hpp"

namespace ovd::webhost {
namespace {

constexpr int kEdge = 5;  // width of the resize edges of an undecorated window, logical pixels

constexpr const char* kBadMessageText = "invalid command message: expected {cmd, args}";

// The responder's sink for one call: answers the page's promise on the main
// thread (calls answered on a worker hop there through post_to_main, which
// keeps them in order with the events those workers emitted before).
Responder::Sink reply_sink(WebKitScriptMessageReply* reply, JSCContext* context) {
  auto r = std::shared_ptr<WebKitScriptMessageReply>(webkit_script_message_reply_ref(reply), ScriptReplyUnref{});
  auto c = std::shared_ptr<JSCContext>(static_cast<JSCContext*>(g_object_ref(context)), GObjectUnref{});
  return [r, c](bool ok, std::string text) {
    auto deliver = [r, c, ok, text = std::move(text)] {
      if (ok) {
        GObjectPtr<JSCValue> value(jsc_value_new_string(c.get(), text.c_str()));
        webkit_script_message_reply_return_value(r.get(), value.get());
      } else {
        webkit_script_message_reply_return_error_message(r.get(), text.c_str());
      }
    };
    if (on_main_thread()) deliver();
    else post_to_main(std::move(deliver));
  };
}

struct EdgeSpec {
  GdkWindowEdge edge;
  GtkAlign halign, valign;
  int width, height;  // -1: fill that direction
  const char* cursor;
};

constexpr EdgeSpec kEdges[] = {
    {GDK_WINDOW_EDGE_NORTH, GTK_ALIGN_FILL, GTK_ALIGN_START, -1, kEdge, "n-resize"},
    {GDK_WINDOW_EDGE_SOUTH, GTK_ALIGN_FILL, GTK_ALIGN_END, -1, kEdge, "s-resize"},
    {GDK_WINDOW_EDGE_WEST, GTK_ALIGN_START, GTK_ALIGN_FILL, kEdge, -1, "w-resize"},
    {GDK_WINDOW_EDGE_EAST, GTK_ALIGN_END, GTK_ALIGN_FILL, kEdge, -1, "e-resize"},
    // Corners last: they lie above the edges.
    {GDK_WINDOW_EDGE_NORTH_WEST, GTK_ALIGN_START, GTK_ALIGN_START, 2 * kEdge, 2 * kEdge, "nw-resize"},
    {GDK_WINDOW_EDGE_NORTH_EAST, GTK_ALIGN_END, GTK_ALIGN_START, 2 * kEdge, 2 * kEdge, "ne-resize"},
    {GDK_WINDOW_EDGE_SOUTH_WEST, GTK_ALIGN_START, GTK_ALIGN_END, 2 * kEdge, 2 * kEdge, "sw-resize"},
    {GDK_WINDOW_EDGE_SOUTH_EAST, GTK_ALIGN_END, GTK_ALIGN_END, 2 * kEdge, 2 * kEdge, "se-resize"},
};

gboolean on_edge_press(GtkWidget* widget, GdkEventButton* event, gpointer) {
  if (event->button != GDK_BUTTON_PRIMARY || event->type != GDK_BUTTON_PRESS) return FALSE;
  auto edge = static_cast<GdkWindowEdge>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), "ovd-edge")));
  gtk_window_begin_resize_drag(GTK_WINDOW(gtk_widget_get_toplevel(widget)), edge, static_cast<gint>(event->button),
                               static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time);
  return TRUE;
}

void on_edge_realize(GtkWidget* widget, gpointer) {
  const char* name = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), "ovd-cursor"));
  GObjectPtr<GdkCursor> cursor(gdk_cursor_new_from_name(gtk_widget_get_display(widget), name));
  // An input-only event box has an event window of its own that GTK does
  // not expose: it is the child of the parent window whose user data is
  // the box.
  for (GList* l = gdk_window_peek_children(gtk_widget_get_parent_window(widget)); l; l = l->next) {
    gpointer owner = nullptr;
    gdk_window_get_user_data(GDK_WINDOW(l->data), &owner);
    if (owner == widget) gdk_window_set_cursor(GDK_WINDOW(l->data), cursor.get());
  }
}

}  // namespace

WebWindow::WebWindow(Application& app, const WindowConfig& config, ViewId view_id, WebKitWebView* view,
                     WebKitUserContentManager* ucm, std::string seal)
    : app_(app), config_(config), view_id_(view_id), seal_(std::move(seal)), view_(view), ucm_(ucm) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  auto* overlay = GTK_OVERLAY(gtk_overlay_new());
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view_));
  if (!config_.decorations) add_resize_edges(overlay);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(overlay));

  g_signal_connect(ucm_, "script-message-with-reply-received::ipc", G_CALLBACK(on_ipc), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission_request), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(view_, "button-release-event", G_CALLBACK(on_button_release), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);

  event_hub().add_view(view_id_, config_.label,
                       [this](const std::string& event, const std::set<std::uint64_t>& ids,
                              const std::string& payload) { deliver_event(event, ids, payload); });
  apply_config();
}

WebWindow::~WebWindow() {
  if (destroyed_) return;
  // The application is ending with this window still open.
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(ucm_, this);
  event_hub().remove_view(view_id_);
  gtk_widget_destroy(GTK_WIDGET(window_));
}

void WebWindow::apply_config() {
  const auto& c = config_;
  gtk_window_set_title(window_, c.title.c_str());
  gtk_window_set_decorated(window_, c.decorations ? TRUE : FALSE);
  gtk_window_set_default_size(window_, static_cast<gint>(c.width), static_cast<gint>(c.height));
  GdkGeometry hints{};
  int mask = 0;
  if (c.min_width || c.min_height) {
    hints.min_width = static_cast<gint>(c.min_width.value_or(0));
    hints.min_height = static_cast<gint>(c.min_height.value_or(0));
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (c.max_width || c.max_height) {
    hints.max_width = static_cast<gint>(c.max_width.value_or(G_MAXSHORT));
    hints.max_height = static_cast<gint>(c.max_height.value_or(G_MAXSHORT));
    mask |= GDK_HINT_MAX_SIZE;
  }
  if (mask) gtk_window_set_geometry_hints(window_, nullptr, &hints, static_cast<GdkWindowHints>(mask));
  gtk_window_set_resizable(window_, c.resizable ? TRUE : FALSE);
  gtk_window_set_deletable(window_, c.closable ? TRUE : FALSE);
  if (c.x && c.y) gtk_window_move(window_, static_cast<gint>(*c.x), static_cast<gint>(*c.y));
  else if (c.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(window_, c.always_on_top ? TRUE : FALSE);
  gtk_window_set_keep_below(window_, (!c.always_on_top && c.always_on_bottom) ? TRUE : FALSE);
  gtk_window_set_skip_taskbar_hint(window_, c.skip_taskbar ? TRUE : FALSE);
  gtk_window_set_skip_pager_hint(window_, c.skip_taskbar ? TRUE : FALSE);
  gtk_window_set_accept_focus(window_, c.focusable ? TRUE : FALSE);
  gtk_window_set_focus_on_map(window_, (c.focus && c.focusable) ? TRUE : FALSE);
  if (c.visible_on_all_workspaces) gtk_window_stick(window_);
  if (c.transparent) {
    GdkScreen* screen = gtk_window_get_screen(window_);
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(GTK_WIDGET(window_), rgba);
    gtk_widget_set_app_paintable(GTK_WIDGET(window_), TRUE);
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  }
  if (c.maximized) gtk_window_maximize(window_);
  if (c.fullscreen) gtk_window_fullscreen(window_);

  // The window manager's functions: what its menu and keys may do to the
  // window. Set on the realised window, before it is mapped.
  gtk_widget_realize(GTK_WIDGET(window_));
  // Listed one by one rather than "all but …": window managers such as
  // openbox read only the explicit form.
  int functions = GDK_FUNC_MOVE;
  if (c.resizable) functions |= GDK_FUNC_RESIZE;
  if (c.minimizable) functions |= GDK_FUNC_MINIMIZE;
  if (c.maximizable && c.resizable) functions |= GDK_FUNC_MAXIMIZE;
  if (c.closable) functions |= GDK_FUNC_CLOSE;
  if (!c.resizable || !c.minimizable || !c.maximizable || !c.closable)
    gdk_window_set_functions(gtk_widget_get_window(GTK_WIDGET(window_)), static_cast<GdkWMFunction>(functions));
}

void WebWindow::add_resize_edges(GtkOverlay* overlay) {
  for (const auto& spec : kEdges) {
    GtkWidget* box = gtk_event_box_new();
    // Input only, above the web view: the edges take the pointer there and
    // draw nothing.
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), FALSE);
    gtk_event_box_set_above_child(GTK_EVENT_BOX(box), TRUE);
    gtk_widget_set_halign(box, spec.halign);
    gtk_widget_set_valign(box, spec.valign);
    gtk_widget_set_size_request(box, spec.width, spec.height);
    gtk_widget_add_events(box, GDK_BUTTON_PRESS_MASK);
    g_object_set_data(G_OBJECT(box), "ovd-edge", GINT_TO_POINTER(spec.edge));
    g_object_set_data(G_OBJECT(box), "ovd-cursor", const_cast<char*>(spec.cursor));
    g_signal_connect(box, "button-press-event", G_CALLBACK(on_edge_press), nullptr);
    g_signal_connect_after(box, "realize", G_CALLBACK(on_edge_realize), nullptr);
    gtk_overlay_add_overlay(overlay, box);
    gtk_overlay_set_overlay_pass_through(overlay, box, FALSE);
    resize_edges_.push_back(box);
  }
}

void WebWindow::update_resize_edges() {
  const bool active = config_.resizable && !maximized_;
  for (GtkWidget* edge : resize_edges_) gtk_widget_set_visible(edge, active ? TRUE : FALSE);
}

void WebWindow::load(const std::string& uri) { webkit_web_view_load_uri(view_, uri.c_str()); }

void WebWindow::open() {
  gtk_widget_show_all(GTK_WIDGET(gtk_bin_get_child(GTK_BIN(window_))));
  update_resize_edges();
  if (config_.visible) {
    gtk_widget_show(GTK_WIDGET(window_));
    if (config_.focus && config_.focusable) focus();
  }
}

bool WebWindow::is_visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }

bool WebWindow::is_maximized() const { return gtk_window_is_maximized(window_); }

void WebWindow::show() { gtk_widget_show(GTK_WIDGET(window_)); }

void WebWindow::hide() { gtk_widget_hide(GTK_WIDGET(window_)); }

void WebWindow::focus() {
  // A server timestamp, so the window manager's focus-stealing prevention
  // sees a current request rather than an old one.
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  guint32 time = GDK_CURRENT_TIME;
  if (gdk && GDK_IS_X11_WINDOW(gdk)) time = gdk_x11_get_server_time(gdk);
  gtk_window_present_with_time(window_, time);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void WebWindow::present(std::uint32_t event_time) {
  // Mapped first, then activated: a window manager may decline to focus a
  // window as it maps it (openbox does for one kept out of the taskbar), but
  // gives the focus to a mapped window that asks for it with the time of the
  // user's request.
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_present_with_time(window_, event_time);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void WebWindow::minimize() {
  if (config_.minimizable) gtk_window_iconify(window_);
}

void WebWindow::unminimize() { gtk_window_deiconify(window_); }

void WebWindow::toggle_maximize() {
  if (!config_.maximizable || !config_.resizable) return;
  if (is_maximized()) gtk_window_unmaximize(window_);
  else gtk_window_maximize(window_);
}

void WebWindow::center() {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  GdkMonitor* monitor =
      gdk ? gdk_display_get_monitor_at_window(display, gdk) : gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  gint width = 0, height = 0;
  gtk_window_get_size(window_, &width, &height);
  gtk_window_move(window_, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

void WebWindow::close() { gtk_window_close(window_); }

void WebWindow::set_size(double width, double height) {
  gtk_window_resize(window_, static_cast<gint>(width), static_cast<gint>(height));
}

void WebWindow::set_position(double x, double y) {
  gtk_window_move(window_, static_cast<gint>(x), static_cast<gint>(y));
}

void WebWindow::start_dragging() {
  if (!press_) return;
  const Press p = *press_;
  press_.reset();  // the window manager owns the pointer until it is released
  gtk_window_begin_move_drag(window_, static_cast<gint>(p.button), p.root_x, p.root_y, p.time);
}

void WebWindow::deliver_event(const std::string& event, const std::set<std::uint64_t>& ids,
                              const std::string& payload) {
  std::string script = "window.__OVD__&&window.__OVD__.onEvent(" + dump_json(nlohmann::json(event)) + "," +
                       nlohmann::json(ids).dump() + "," + dump_json(nlohmann::json(payload)) + ");";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

gboolean WebWindow::on_ipc(WebKitUserContentManager*, JSCValue* sent, WebKitScriptMessageReply* reply, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  // A top-level document sends [seal, message]; a frame sends the bare
  // message, or a pair with some other seal. Either way the message is read
  // as usual, so that a refusal names the command it refuses.
  JSCValue* value = sent;
  GObjectPtr<JSCValue> inner;
  bool sealed = false;
  if (jsc_value_is_array(sent)) {
    GObjectPtr<JSCValue> length(jsc_value_object_get_property(sent, "length"));
    GObjectPtr<JSCValue> seal(jsc_value_object_get_property_at_index(sent, 0));
    if (jsc_value_is_number(length.get()) && jsc_value_to_int32(length.get()) == 2 && jsc_value_is_string(seal.get())) {
      inner.reset(jsc_value_object_get_property_at_index(sent, 1));
      value = inner.get();
      GCharPtr text(jsc_value_to_string(seal.get()));
      sealed = text && equal_in_constant_time(text.get(), w->seal_);
    }
  }
  nlohmann::json message;
  // The page sends its message as JSON text: WebKit copies a text between
  // its processes in one piece, a value element by element (a megabyte as a
  // list of byte numbers takes seconds). A message sent as a value is read
  // through its JSON text. The byte lists of the commands that take one are
  // read as bytes, not as a JSON value per byte (message_json.hpp).
  if (GCharPtr json{jsc_value_is_string(value) ? jsc_value_to_string(value) : jsc_value_to_json(value, 0)}) {
    message = parse_message(json.get(), w->app_.router().byte_list_fields());
  }
  if (!message.is_object() || !message.contains("cmd") || !message["cmd"].is_string()) {
    webkit_script_message_reply_return_error_message(reply, kBadMessageText);
    return TRUE;
  }
  Call call;
  call.cmd = message["cmd"].get<std::string>();
  if (auto it = message.find("args"); it != message.end() && it->is_object()) call.args = std::move(*it);
  else call.args = nlohmann::json::object();
  const char* uri = webkit_web_view_get_uri(w->view_);
  call.caller = Caller{w->view_id_, w->config_.label, uri ? uri : "", sealed};
  call.responder = Responder(reply_sink(reply, jsc_value_get_context(value)));
  // The router may destroy this window (close); nothing of it is used after.
  w->app_.router().route(std::move(call));
  return TRUE;
}

void WebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // A new document has replaced the old one: its listeners are gone.
  if (event == WEBKIT_LOAD_COMMITTED) event_hub().reset_view(static_cast<WebWindow*>(self)->view_id_);
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* raw = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string uri = raw ? raw : "";
  // New windows are made only by the window commands: window.open and
  // target="_blank" go to the system browser (when the shell scope allows).
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    if (!w->app_.origin().contains(uri)) w->app_.hand_off(uri);
    return TRUE;
  }
  if (w->app_.may_navigate(uri)) return FALSE;
  webkit_policy_decision_ignore(decision);
  w->app_.hand_off(uri);
  return TRUE;
}

gboolean WebWindow::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer self) {
  // Notifications and clipboard reads for the application's own pages; no
  // other permission for anyone.
  const char* uri = webkit_web_view_get_uri(view);
  const bool own = uri && static_cast<WebWindow*>(self)->app_.origin().contains(uri);
  if (own && (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request) || WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)))
    webkit_permission_request_allow(request);
  else webkit_permission_request_deny(request);
  return TRUE;
}

void WebWindow::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
  // A crashed page would leave an empty window: load it again, and say so,
  // since the page's own state is gone with it.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  g_warning("the web process %s; loading the page again",
            reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit" : "crashed");
  webkit_web_view_reload(view);
}

gboolean WebWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  if (event->type == GDK_BUTTON_PRESS)
    w->press_ = Press{event->button, static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time};
  return FALSE;  // the page gets the press as usual
}

gboolean WebWindow::on_button_release(GtkWidget*, GdkEventButton*, gpointer self) {
  static_cast<WebWindow*>(self)->press_.reset();
  return FALSE;
}

gboolean WebWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  w->minimized_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  w->maximized_ = (event->new_window_state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) != 0;
  w->update_resize_edges();
  return FALSE;
}

void WebWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<WebWindow*>(self);
  w->destroyed_ = true;
  const std::string label = w->config_.label;
  w->app_.window_destroyed(label);  // deletes w
}

}  // namespace ovd::webhost
