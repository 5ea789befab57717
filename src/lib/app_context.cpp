/*
 * Builds the fixed record that configures the web-view host: identity, main window, content
 * policy, database preload, icon and command grants. create_app_context fills it from build
 * constants and the helpers above it, and returns it by value. The window labels tie the parts
 * together, since the capability grants commands by label. The quick-chat window is defined here
 * too but is not put in the context's window list.
 */
#include "lib/app_context.hpp"

#include <initializer_list>
#include <string_view>

#include "lib/build_config.hpp"

namespace ovd {
namespace {

using Names = std::initializer_list<std::string_view>;

// The permission sets of the capability, by name: each a framework or
// plug-in group and the commands it grants.
struct PermissionSet {
  std::string_view group;
  // An initializer_list only points at its array, and copying a set into kGrants copies that
  // pointer, not the names. The named sets must therefore keep static storage for as long as
  // kGrants is read.
  Names commands;
};

// clang-format off
const PermissionSet kPathDefault{"path", {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname",
                                          "basename", "is_absolute"}};
const PermissionSet kEventDefault{"event", {"emit", "emit_to", "listen", "unlisten"}};
const PermissionSet kWindowDefault{
    "window",
    {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
     "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
     "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled", "title", "current_monitor",
     "primary_monitor", "monitor_from_point", "available_monitors", "cursor_position", "theme", "is_always_on_top",
     "internal_toggle_maximize"}};
const PermissionSet kWebviewDefault{"webview",
                                    {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}};
const PermissionSet kAppDefault{"app", {"version", "name", "identifier", "bundle_type", "register_listener",
                                        "remove_listener", "framework_version"}};
const PermissionSet kImageDefault{"image", {"new", "from_bytes", "from_path", "rgba", "size"}};
const PermissionSet kResourcesDefault{"resources", {"close"}};
const PermissionSet kMenuDefault{
    "menu",
    {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup", "create_default",
     "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled", "set_enabled", "set_accelerator",
     "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp", "is_checked", "set_checked", "set_icon"}};
const PermissionSet kTrayDefault{"tray", {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip",
                                          "set_title", "set_visible", "set_temp_dir_path", "set_icon_as_template",
                                          "set_show_menu_on_left_click"}};
const PermissionSet kDialogDefault{"dialog", {"ask", "confirm", "message", "save", "open"}};
// Has no "execute"; the grant list adds it separately.
const PermissionSet kSqlDefault{"sql", {"close", "load", "select"}};

// The grants of "app-capability", in order, repeats included (a repeated
// grant only adds the same window list again).
const PermissionSet kGrants[] = {
    // core:default: the default sets of the nine framework groups
    kPathDefault, kEventDefault, kWindowDefault, kWebviewDefault, kAppDefault, kImageDefault, kResourcesDefault,
    kMenuDefault, kTrayDefault,
    // core:window:default
    kWindowDefault,
    // core:window:allow-…
    {"window", {"center", "close", "create", "hide", "is_maximized", "is_minimized", "minimize", "set_focus",
                "set_position", "set_size", "show", "start_dragging", "toggle_maximize", "unminimize"}},
    // core:webview:allow-create-webview-window
    {"webview", {"create_webview_window"}},
    // dialog:default, shell:allow-open
    kDialogDefault, {"shell", {"open"}},
    // sql:default, sql:allow-execute, sql:allow-select
    kSqlDefault, {"sql", {"execute"}}, {"sql", {"select"}},
};
// clang-format on

std::string maker_origin_list() { return std::string(build::kSiteOrigin) + " " + std::string(build::kProxyOrigin); }

}  // namespace

std::string build_csp() {
  const std::string ipc(build::kIpcOrigin), asset(build::kAssetOrigin);
  const std::string font_css(build::kFontCssOrigin), font_files(build::kFontFileOrigin);
  // Each literal after the first brings its own "; ", and the spaces around the origins matter:
  // without one, two sources would fuse into a single invalid one. Inline styles are allowed, but
  // script-src has no such exception.
  return "default-src 'self'; connect-src 'self' ipc: " + ipc + " " + maker_origin_list() +
         "; script-src 'self'; style-src 'self' 'unsafe-inline' " + font_css + "; font-src 'self' " + font_files +
         "; img-src 'self' data: asset: " + asset + "; object-src 'none'; base-uri 'self'; frame-ancestors 'none'" +
         "; frame-src 'none'; child-src 'none'; worker-src 'self'";
}

webhost::Capability app_capability() {
  webhost::Capability cap;
  // Keys take the form a call's command has, such as "plugin:sql|select". Repeats add no new key,
  // so the distinct names come to 111: 88 from the nine framework sets, 12 more for windows (14
  // less is_maximized and is_minimized), 1 for webviews, 5 for dialogs, 1 for the shell and 4 for
  // SQL.
  for (const auto& set : kGrants)
    for (auto cmd : set.commands)
      cap.grant("plugin:" + std::string(set.group) + "|" + std::string(cmd), {"main", "quickchat"});
  return cap;
}

webhost::WindowConfig quickchat_window_config() {
  webhost::WindowConfig w;
  // Must equal the label in app_capability, or this window's framework calls are refused.
  w.label = "quickchat";
  w.url = "/quickchat";
  w.title = "QuickChat";
  w.width = 400;
  w.height = 280;
  w.min_width = 320;
  w.min_height = 200;
  w.center = true;
  w.decorations = false;
  w.resizable = true;
  w.minimizable = false;
  w.maximizable = false;
  w.always_on_top = true;
  w.always_on_bottom = false;
  w.skip_taskbar = true;
  return w;
}

std::array<std::uint8_t, 32 * 32 * 4> default_window_icon() {
  // A white capital O, the brand word's initial, on an opaque cyan square:
  // a ring between two radii around the centre.
  std::array<std::uint8_t, 32 * 32 * 4> px{};
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // The half pixel samples pixel centres, which makes the ring symmetric about 16.0. Dividing
      // dy by 1.2 stretches it upright: the outer edge lies 10.5 pixels from the centre sideways
      // and 12.6 up and down.
      const double dx = (x + 0.5 - 16.0) / 1.0, dy = (y + 0.5 - 16.0) / 1.2;
      const double r2 = dx * dx + dy * dy;
      // Compared as squares, so no root is needed. At x = 24, y = 16, r2 is 72.25 + 0.17 = 72.42,
      // between 42.25 and 110.25, so the pixel is white; at x = 16 it is about 0.42, inside the
      // hole, so cyan.
      const bool letter = r2 <= 10.5 * 10.5 && r2 >= 6.5 * 6.5;
      // Rows run from the top, four bytes a pixel: the last one starts at (31 * 32 + 31) * 4 =
      // 4092 and ends the 4096 bytes.
      std::uint8_t* p = &px[static_cast<std::size_t>((y * 32 + x) * 4)];
      if (letter) {
        p[0] = 0xFF, p[1] = 0xFF, p[2] = 0xFF;
      } else {
        p[0] = 0x00, p[1] = 0xB4, p[2] = 0xD8;
      }
      // The array starts as zeros, so without this the pixel would be fully transparent.
      p[3] = 0xFF;
    }
  }
  return px;
}

AppContext create_app_context(const webhost::AssetTable& assets) {
  AppContext ctx;
  ctx.product_name = kProductName;
  ctx.version = std::string(build::kVersion);
  ctx.identifier = std::string(build::kIdentifier);
  ctx.scheme = kAppScheme;

  webhost::WindowConfig main;
  main.label = "main";
  main.create = true;
  main.url = "index.html";
  main.title = kProductName;
  main.width = 1200;
  main.height = 800;
  main.min_width = 900;
  main.min_height = 600;
  main.center = true;
  main.maximized = true;
  main.decorations = false;
  ctx.windows.push_back(std::move(main));

  ctx.csp = build_csp();
  // The harness opens this before its loop starts and exits with status 1 if that fails.
  ctx.sql_preload = {"sqlite:ovd.db"};
  // Only the address is kept, so the table must outlive the context and its copies; never pass a
  // temporary.
  ctx.assets = &assets;
  ctx.default_icon_rgba = default_window_icon();
  ctx.capability = app_capability();
  return ctx;
}

}  // namespace ovd
