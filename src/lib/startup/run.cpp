#include "run.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "lib/app_context.hpp"
#include "lib/app_handle.hpp"
#include "lib/dispatch.hpp"
#include "ovd/build_config.hpp"
#include "plugins.hpp"
#include "webhost/core/launcher.hpp"
#include "webhost/core/main_thread.hpp"
#include "webhost/gtk/web_window.hpp"

namespace ovd {
namespace {

constexpr const char* kTrayId = "main-tray";
constexpr const char* kTrayTooltip = "Orva Vendrel\nSavings: $0.00";
constexpr const char* kQuickChatAccelerator = "<Alt>l";
constexpr std::size_t kConfigStackBytes = 8 * 1024 * 1024;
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
  Result<void> set_tray_tooltip(const std::string& text) override { return startup::set_tray_tooltip(text); }
};

ProgramHandle& program_handle() {
  static ProgramHandle handle;  // outlives every asynchronous command
  return handle;
}

struct ConfigJob {
  std::optional<AppContext> context;
  std::string failure;
};

void* build_config(void* data) {
  auto* job = static_cast<ConfigJob*>(data);
  try {
    job->context = create_app_context(webhost::embedded_assets());
  } catch (const std::exception& e) {
    job->failure = e.what();
  } catch (...) {
    job->failure = "unknown error";
  }
  return nullptr;
}

// The configuration is large; it is built on a thread with a stack of its
// own so the main thread's stack is never at risk.
AppContext build_config_on_large_stack() {
  ConfigJob job;
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, kConfigStackBytes) != 0 ||
      pthread_create(&thread, &attr, build_config, &job) != 0)
    fatal("unable to create thread with 8MiB stack");
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  if (!job.context) fatal("the generated configuration failed during its creation: " + job.failure);
  return std::move(*job.context);
}

webhost::ApplicationConfig application_config(AppContext ctx) {
  webhost::ApplicationConfig c;
  c.identifier = ctx.identifier;
  c.name = ctx.product_name;
  c.version = ctx.version;
  c.csp = ctx.csp;
  c.assets = ctx.assets;
  c.capability = std::move(ctx.capability);
  c.windows = std::move(ctx.windows);
  c.default_icon_rgba = ctx.default_icon_rgba;
  c.browser_launcher = webhost::browser_launcher_program();
  c.plugins = nlohmann::json::parse(ctx.plugin_config_json);
  return c;
}

#ifdef OVD_TEST_HOOKS
webhost::TestHooks test_hooks(int argc, char** argv) {
  webhost::TestHooks hooks;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--automation") == 0) hooks.automation = true;
  if (const char* foreign = std::getenv("OVD_TEST_FOREIGN_ORIGIN")) hooks.foreign_origin = foreign;
  return hooks;
}
#endif

}  // namespace

void toggle_quickchat_window(webhost::Application& app) {
  if (auto* w = app.window("quickchat")) {
    if (w->is_visible()) {
      w->hide();
    } else {
      w->show();
      w->focus();
    }
    return;
  }
  (void)app.create_window(quickchat_window_config());  // a failure leaves no window; the next press tries again
}

void quickchat_shortcut_handler(webhost::Application& app, bool pressed) {
  if (pressed) toggle_quickchat_window(app);
}

Result<void> setup_app(webhost::Application& app) {
  if (auto r = startup::create_tray_icon(kTrayId, kTrayTooltip); !r) return r;
  // The program works without the shortcut: when another program (or a
  // second copy of this one) holds Alt+L, say so once and go on.
  if (!startup::bind_global_shortcut(kQuickChatAccelerator,
                                     [&app](bool pressed) { quickchat_shortcut_handler(app, pressed); }))
    std::fputs("orva-vendrel: Alt+L could not be registered (is it held by another program?); "
               "the quick-chat shortcut is off for this run\n",
               stderr);
  return {};
}

int run(int argc, char** argv) {
  webhost::mark_main_thread();
  if (auto r = webhost::init_toolkit(&argc, &argv); !r)
    fatal("running the application failed: " + r.error().text);

  webhost::Builder builder;
  startup::register_plugins(builder);
  builder.setup(setup_app).invoke_handler(
      [](webhost::Call& call) { return dispatch_command(call, program_handle()); });

  auto app = builder.build(application_config(build_config_on_large_stack()));
  if (!app) fatal("running the application failed: " + app.error().text);
#ifdef OVD_TEST_HOOKS
  (*app)->set_test_hooks(test_hooks(argc, argv));
#endif
  if (auto r = (*app)->run(); !r) fatal("Failed to setup app: " + r.error().text);
  return 0;
}

}  // namespace ovd
