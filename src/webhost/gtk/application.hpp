// The GTK/WebKitGTK application: one shared web context, the windows with
// their web views, the command channel, app-wide events and the event loop.
//
// Everything here runs on the main thread (the thread that called
// init_toolkit) unless a comment says otherwise. The application ends its
// event loop when its last window is gone; a hidden window still counts.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "webhost/core/assets.hpp"
#include "webhost/core/capability.hpp"
#include "webhost/core/router.hpp"
#include "webhost/core/window_config.hpp"
#include "webhost/gtk/gtk_ptr.hpp"

namespace ovd::webhost {

class WebWindow;

// Forces the X11 GDK backend (the global shortcut grabs keys through X11)
// and opens the display. Main thread, before anything else touches GTK.
// Fails with "cannot open display: <name>" when there is no X display.
Result<void> init_toolkit(int* argc, char*** argv);

struct ApplicationConfig {
  std::string identifier;     // names the folders of the persistent website data
  std::string scheme;         // the custom scheme of the application's origin (origin.hpp)
  std::string name, version;  // the application's identity (WebDriver sessions)
  std::string csp;            // the policy of HTML responses, before the script hashes
  const AssetTable* assets = nullptr;
  Capability capability;
  std::vector<WindowConfig> windows;  // those with create == true open when the loop is ready
  std::optional<std::array<std::uint8_t, 32 * 32 * 4>> default_icon_rgba;  // for windows without an icon
  std::string browser_launcher;  // opens refused off-origin addresses (argv, no shell)
};

#ifdef OVD_TEST_HOOKS
// Test builds only. A release build has no way to switch these on.
struct TestHooks {
  bool automation = false;     // the WebDriver may take the main web view
  std::string foreign_origin;  // main-frame navigation to this origin is allowed
};
#endif

class Application {
 public:
  using ReadyHook = std::function<Result<void>(Application&)>;

  explicit Application(ApplicationConfig config);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

#ifdef OVD_TEST_HOOKS
  // Before run().
  void set_test_hooks(TestHooks hooks);
#endif

  Router& router() { return router_; }
  const AppOrigin& origin() const { return router_.origin(); }
  const ApplicationConfig& config() const { return config_; }
  WebKitWebContext* web_context() const { return context_.get(); }

  // A script run in every page before the page's own code (web views made
  // after this call). Plug-ins add theirs while they are registered.
  void add_start_script(std::string source);

  // Creates a window with its web view and loads its app-relative address.
  // Fails with "a window with the label <label> already exists" or, for an
  // address that is not app-relative, "window address refused: <url>".
  Result<WebWindow*> create_window(const WindowConfig& config);

  // nullptr when no window has that label.
  WebWindow* window(std::string_view label) const;
  // The labels of the open windows (hidden ones included), in creation order.
  std::vector<std::string> window_labels() const;

  // The start-up hook that run() calls once the configured windows exist.
  void set_ready_hook(ReadyHook hook) { ready_hook_ = std::move(hook); }

  // Runs the event loop. When it is ready, creates the configured windows,
  // then calls the ready hook. Returns when the last window is gone; returns
  // the error of a configured window or of the hook, which also ends the loop.
  Result<void> run();

  // The navigation policy's decision for a main-frame address: true when
  // the web view may load it (the app's origin and, in test builds, the
  // foreign test origin). Pure apart from the test hook.
  bool may_navigate(std::string_view uri) const;
  // An address the page may not load: handed to the system browser when the
  // shell-open scope allows it, else dropped.
  void hand_off(const std::string& uri) const;

  // Called by a window whose GTK window has been destroyed.
  void window_destroyed(const std::string& label);

 private:
  void setup_context();
  WebKitWebView* new_web_view(WebKitUserContentManager* ucm);

  ApplicationConfig config_;
  Router router_;
  GObjectPtr<WebKitWebContext> context_;
  GObjectPtr<WebKitSettings> settings_;
  std::vector<std::string> start_scripts_;
  std::vector<std::unique_ptr<WebWindow>> windows_;  // creation order
  GMainLoop* loop_ = nullptr;
  std::optional<Error> fatal_;
  ReadyHook ready_hook_;
  ViewId next_view_id_ = 1;
#ifdef OVD_TEST_HOOKS
  TestHooks hooks_;
#endif
};

// Collects what the application is made of before it exists: the plug-ins
// in registration order and the start-up hook. Main thread.
class Builder {
 public:
  using PluginSetup = std::function<Result<void>(Application&)>;

  Builder& plugin(std::string name, PluginSetup setup);
  Builder& setup(Application::ReadyHook hook);

  // Makes the application and sets the plug-ins up in registration order;
  // the first failure ends it with "<plug-in name>: <error>".
  Result<std::unique_ptr<Application>> build(ApplicationConfig config);

 private:
  std::vector<std::pair<std::string, PluginSetup>> plugins_;
  Application::ReadyHook hook_;
};

}  // namespace ovd::webhost
