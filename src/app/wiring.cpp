/*
 * Connects one router to the code that answers a page's calls. The capability and the host's
 * command groups go in first, then a handler that passes the program's own commands to
 * dispatch_command, and last the byte-list fields that message parsing needs. The handler keeps a
 * reference to the caller's AppHandle, and the set-up has to be complete before a call is routed.
 */
#include "app/wiring.hpp"

#include <array>

#include "lib/dispatch.hpp"
#include "lib/platform/browser_launcher.hpp"
#include "webhost/core/app_commands.hpp"
#include "webhost/core/event_commands.hpp"
#include "webhost/core/events.hpp"
#include "webhost/core/shell_plugin.hpp"

namespace ovd::app {
namespace {

// The framework's default permission sets grant whole groups; the page uses
// only a few of their commands. The window group's queries and the tray,
// menu, image, path and resources groups have no use in this program (the
// tray icon and its tooltip are the host's own, made by the start-up hook).
// clang-format off
constexpr std::array<std::string_view, 77> kUnserved{{
    "plugin:app|bundle_type", "plugin:app|framework_version", "plugin:app|identifier",
    "plugin:app|register_listener", "plugin:app|remove_listener",
    "plugin:image|from_bytes", "plugin:image|from_path", "plugin:image|new", "plugin:image|rgba",
    "plugin:image|size",
    "plugin:menu|append", "plugin:menu|create_default", "plugin:menu|get", "plugin:menu|insert",
    "plugin:menu|is_checked", "plugin:menu|is_enabled", "plugin:menu|items", "plugin:menu|new", "plugin:menu|popup",
    "plugin:menu|prepend", "plugin:menu|remove", "plugin:menu|remove_at", "plugin:menu|set_accelerator",
    "plugin:menu|set_as_app_menu", "plugin:menu|set_as_help_menu_for_nsapp", "plugin:menu|set_as_window_menu",
    "plugin:menu|set_as_windows_menu_for_nsapp", "plugin:menu|set_checked", "plugin:menu|set_enabled",
    "plugin:menu|set_icon", "plugin:menu|set_text", "plugin:menu|text",
    "plugin:path|basename", "plugin:path|dirname", "plugin:path|extname", "plugin:path|is_absolute",
    "plugin:path|join", "plugin:path|normalize", "plugin:path|resolve", "plugin:path|resolve_directory",
    "plugin:resources|close",
    "plugin:tray|get_by_id", "plugin:tray|new", "plugin:tray|remove_by_id", "plugin:tray|set_icon",
    "plugin:tray|set_icon_as_template", "plugin:tray|set_menu", "plugin:tray|set_show_menu_on_left_click",
    "plugin:tray|set_temp_dir_path", "plugin:tray|set_title", "plugin:tray|set_tooltip", "plugin:tray|set_visible",
    "plugin:webview|get_all_webviews", "plugin:webview|internal_toggle_devtools", "plugin:webview|webview_position",
    "plugin:webview|webview_size",
    "plugin:window|available_monitors", "plugin:window|current_monitor", "plugin:window|cursor_position",
    "plugin:window|inner_position", "plugin:window|inner_size", "plugin:window|is_always_on_top",
    "plugin:window|is_closable", "plugin:window|is_decorated", "plugin:window|is_enabled",
    "plugin:window|is_focused", "plugin:window|is_fullscreen", "plugin:window|is_maximizable",
    "plugin:window|is_minimizable", "plugin:window|is_resizable", "plugin:window|monitor_from_point",
    "plugin:window|outer_position", "plugin:window|outer_size", "plugin:window|primary_monitor",
    "plugin:window|scale_factor", "plugin:window|theme", "plugin:window|title",
}};
// clang-format on

}  // namespace

void wire_router(webhost::Router& router, const AppContext& ctx, const HostParts& parts) {
  // The grant and the registrations are separate: a framework command without a grant is refused,
  // while a granted one that nothing serves is "not found".
  router.set_capability(ctx.capability);
  parts.sql.register_commands(router);
  webhost::register_event_commands(router, webhost::event_hub());
  webhost::register_app_commands(router, {ctx.product_name, ctx.version});
  webhost::register_shell_plugin(router, platform::browser_launcher_program());
  // Called at once, during wiring. An empty function here throws std::bad_function_call.
  parts.register_dialogs(router);
  // The capture binds to the AppHandle itself, not to parts: the harness passes parts as a
  // temporary, which is gone when wire_router returns.
  router.set_app_handler([&app = parts.app](webhost::Call& call) { return dispatch_command(call, app); });
  // The harness hands these fields to parse_message before it routes a request, so they must be
  // set before the first message is read.
  router.set_byte_list_fields(reads_byte_list);
}

// The list names 77 of the 111 granted commands, and wire_router does not consult it. The array's
// length is written out: a name added without raising it does not compile, and one removed without
// lowering it leaves an empty name at the end.
std::span<const std::string_view> unserved_commands() { return kUnserved; }

}  // namespace ovd::app
