#include "app/run.hpp"

#ifdef OVD_TEST_HOOKS
#include <execinfo.h>
#include <unistd.h>

#include <csignal>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/plugins.hpp"
#include "app/wiring.hpp"
#include "lib/app_context.hpp"
#include "lib/app_handle.hpp"
#include "lib/platform/browser_launcher.hpp"
#include "webhost/core/main_thread.hpp"
#include "webhost/gtk/web_window.hpp"

namespace ovd::app {
namespace {

constexpr const char* kTrayId = "main-tray";
constexpr const char* kTrayTooltip = "Orva Vendrel\nSavings: $0.00";
constexpr const char* kQuickChatAccelerator = "<Alt>l";
constexpr int kFatalStatus = 101;

// The message goes to standard error exactly as given; the status is the
// runtime's failure status.
[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::exit(kFatalStatus);
}

// What command bodies may ask of the running program.
class ProgramHandle final : public AppHandle {
 public:
  Result<void> set_tray_tooltip(const std::string& text) override { return app::set_tray_tooltip(text); }
};

ProgramHandle& program_handle() {
  static ProgramHandle handle;  // outlives every asynchronous command
  return handle;
}

// What the host layer is given: the application context, and the launcher
// that opens addresses the page may not load itself.
webhost::ApplicationConfig application_config(const AppContext& ctx) {
  webhost::ApplicationConfig c;
  c.identifier = ctx.identifier;
  c.scheme = ctx.scheme;
  c.name = ctx.product_name;
  c.version = ctx.version;
  c.csp = ctx.csp;
  c.assets = ctx.assets;
  c.capability = ctx.capability;
  c.windows = ctx.windows;
  c.default_icon_rgba = ctx.default_icon_rgba;
  c.browser_launcher = platform::browser_launcher_program();
  return c;
}

#ifdef OVD_TEST_HOOKS
// The test build says how it ended, on standard error, which the end-to-end
// suite prints when it loses a program's session: a fault with the stack
// that took it (addresses of this binary's own functions resolve with
// addr2line), or the main loop's end once no window is left.
void write_text(const char* text) {
  std::size_t n = std::strlen(text);
  while (n > 0) {
    const ssize_t w = ::write(STDERR_FILENO, text, n);
    if (w <= 0) return;
    text += w;
    n -= static_cast<std::size_t>(w);
  }
}

void report_fault(int signal_number) {
  char digits[12] = {};
  int i = sizeof digits - 1;
  for (int v = signal_number; v > 0 && i > 0; v /= 10) digits[--i] = static_cast<char>('0' + v % 10);
  write_text("orva-vendrel: ended by signal ");
  write_text(digits + i);
  write_text("; its stack:\n");
  void* frames[64];
  backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void report_faults() {
  void* warm[1];
  (void)backtrace(warm, 1);  // loads the unwinder now, not inside the handler
  for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) std::signal(s, report_fault);
}

webhost::TestHooks test_hooks(int argc, char** argv) {
  webhost::TestHooks hooks;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--automation") == 0) hooks.automation = true;
  if (const char* foreign = std::getenv("OVD_TEST_FOREIGN_ORIGIN")) hooks.foreign_origin = foreign;
  return hooks;
}
#endif

}  // namespace

void toggle_quickchat_window(webhost::Application& app, std::uint32_t event_time) {
  if (auto* w = app.window("quickchat")) {
    if (w->is_visible()) w->hide();
    else w->present(event_time);
    return;
  }
  // Built hidden and then presented, so that it is shown once, focused for
  // the key press that asked for it.
  auto config = quickchat_window_config();
  config.visible = false;
  auto created = app.create_window(config);
  if (created) (*created)->present(event_time);  // a failure leaves no window; the next press tries again
}

void quickchat_shortcut_handler(webhost::Application& app, const webhost::GlobalShortcut::Event& event) {
  if (event.pressed) toggle_quickchat_window(app, event.time);
}

Result<void> setup_app(webhost::Application& app) {
  if (auto r = create_tray_icon(kTrayId, kTrayTooltip); !r) return r;
  // The program works without the shortcut: when another program (or a
  // second copy of this one) holds Alt+L, say so once and go on.
  if (!bind_global_shortcut(kQuickChatAccelerator, [&app](const webhost::GlobalShortcut::Event& event) {
        quickchat_shortcut_handler(app, event);
      }))
    std::fputs("orva-vendrel: Alt+L could not be registered (is it held by another program?); "
               "the quick-chat shortcut is off for this run\n",
               stderr);
  return {};
}

int run(int argc, char** argv) {
#ifdef OVD_TEST_HOOKS
  report_faults();
#endif
  webhost::mark_main_thread();
  if (auto r = webhost::init_toolkit(&argc, &argv); !r) fatal("running the application failed: " + r.error().text);

  // Built here, on the main thread, before the application exists.
  const AppContext ctx = create_app_context(webhost::embedded_assets());
  webhost::Builder builder;
  register_plugins(builder, ctx);
  builder.setup(setup_app);
  auto app = builder.build(application_config(ctx));
  if (!app) fatal("running the application failed: " + app.error().text);
  webhost::Application& application = **app;
  wire_router(application.router(), ctx, {sql_plugin(), program_handle(), [&application](webhost::Router& router) {
                                            register_gtk_dialogs(application, router);
                                          }});
#ifdef OVD_TEST_HOOKS
  (*app)->set_test_hooks(test_hooks(argc, argv));
#endif
  if (auto r = (*app)->run(); !r) fatal("Failed to setup app: " + r.error().text);
#ifdef OVD_TEST_HOOKS
  write_text("orva-vendrel: no window left; the program ends\n");
#endif
  return 0;
}

}  // namespace ovd::app
