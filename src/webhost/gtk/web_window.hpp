// One window: a GTK window with one web view, its own user content manager
// (so every call knows its window), resize edges when undecorated, and the
// window operations behind the framework's window commands.
//
// Main thread only. Owned by the Application; destroyed when its GTK window
// is destroyed (closed by the user, the page or the program).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "webhost/core/call.hpp"
#include "webhost/core/window_config.hpp"

namespace ovd::webhost {

class Application;

class WebWindow {
 public:
  // Builds the window (not yet shown) around a web view that uses ucm,
  // whose top-level documents seal their messages with seal
  // (channel_seal.hpp).
  WebWindow(Application& app, const WindowConfig& config, ViewId view_id, WebKitWebView* view,
            WebKitUserContentManager* ucm, std::string seal);
  ~WebWindow();
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  const std::string& label() const { return config_.label; }
  ViewId view_id() const { return view_id_; }
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }

  void load(const std::string& uri);
  // Shows the window as its configuration says (visible, focused, maximised).
  void open();

  bool is_visible() const;
  bool is_maximized() const;
  bool is_minimized() const { return minimized_; }

  void show();
  void hide();
  void focus();
  // Shows the window and asks for the keyboard focus in answer to the
  // user's input event of that X server time (a shortcut's key press), the
  // time the window manager's focus-stealing prevention weighs.
  void present(std::uint32_t event_time);
  void minimize();  // no effect on a window that is not minimisable
  void unminimize();
  void toggle_maximize();  // no effect on a window that is not maximisable
  void center();
  void close();
  void set_size(double width, double height);  // logical pixels
  void set_position(double x, double y);
  // Moves the window with the pointer while the button that went down on
  // the page is still held; nothing when it has already been released.
  void start_dragging();

 private:
  static gboolean on_ipc(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_button_release(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  void apply_config();
  void add_resize_edges(GtkOverlay* overlay);
  void update_resize_edges();
  void deliver_event(const std::string& event, const std::set<std::uint64_t>& ids, const std::string& payload);

  Application& app_;
  WindowConfig config_;
  ViewId view_id_;
  std::string seal_;
  GtkWindow* window_ = nullptr;              // owned by GTK's toplevel list until destroyed
  WebKitWebView* view_ = nullptr;            // owned by window_
  WebKitUserContentManager* ucm_ = nullptr;  // owned by view_
  std::vector<GtkWidget*> resize_edges_;
  bool minimized_ = false;
  bool maximized_ = false;
  bool destroyed_ = false;
  // The last button press on the page, while the button is held.
  struct Press {
    guint button;
    gint root_x, root_y;
    guint32 time;
  };
  std::optional<Press> press_;
};

}  // namespace ovd::webhost
