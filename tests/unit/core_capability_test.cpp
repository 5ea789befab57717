// The capability table and its check.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <set>

#include "lib/app_context.hpp"
#include "lib/build_config.hpp"
#include "webhost/core/capability.hpp"

namespace ovd {
namespace {

// Pins down what the application grants its page and how it describes itself: the commands each
// window may call, the addresses a window may open, the content policy, the window settings, the
// version and the icon. The capability tests build app_capability() and put single calls to
// check_call, which answers nothing when a call is allowed and the refusal text when it is not.
// The rest compare built values with literals, so a deliberate change to one of those values must
// be made here too.
TEST(Capability, resolves_to_111_commands_for_both_windows) {
  const auto cap = app_capability();
  const auto names = cap.command_names();
  EXPECT_EQ(names.size(), 111u);
  std::map<std::string, int> per_group;
  for (const auto& n : names) {
    ASSERT_EQ(n.rfind("plugin:", 0), 0u) << n;
    // The group is what lies between "plugin:" (7 characters) and the bar: in
    // "plugin:window|close" the bar is at 13, so 13 - 7 = 6 characters, "window", are taken.
    per_group[n.substr(7, n.find('|') - 7)]++;
    for (const char* window : {"main", "quickchat"})
      EXPECT_EQ(webhost::check_call(cap, webhost::AppOrigin("ovd"), n, {1, window, "ovd://localhost/index.html", true}),
                std::nullopt)
          << n << " " << window;
  }
  // The twelve counts add up to the 111 above. A command moved from one group to another keeps
  // that total but fails here.
  const std::map<std::string, int> expected{{"app", 7},     {"event", 4},     {"image", 5}, {"menu", 22},
                                            {"path", 8},    {"resources", 1}, {"tray", 11}, {"webview", 5},
                                            {"window", 38}, {"dialog", 5},    {"shell", 1}, {"sql", 4}};
  EXPECT_EQ(per_group, expected);
}

TEST(Capability, grants_and_refusals) {
  const auto cap = app_capability();
  struct Case {
    const char* cmd;
    const char* window;
    const char* uri;
    bool allowed;
    // True unless a row says otherwise, so only the two rows for frames give a fifth value.
    bool top_level_document = true;
  };
  const Case cases[] = {
      {"plugin:window|toggle_maximize", "main", "ovd://localhost/", true},
      {"plugin:window|maximize", "main", "ovd://localhost/", false},
      {"plugin:window|unmaximize", "quickchat", "ovd://localhost/quickchat", false},
      {"plugin:window|destroy", "main", "ovd://localhost/", false},
      {"plugin:window|set_title", "main", "ovd://localhost/", false},
      {"plugin:window|set_always_on_top", "main", "ovd://localhost/", false},
      {"plugin:webview|create_webview", "main", "ovd://localhost/", false},
      {"plugin:webview|print", "main", "ovd://localhost/", false},
      {"plugin:global-shortcut|register", "main", "ovd://localhost/", false},
      {"plugin:shell|execute", "main", "ovd://localhost/", false},
      {"plugin:shell|spawn", "main", "ovd://localhost/", false},
      {"plugin:shell|open", "quickchat", "ovd://localhost/quickchat", true},
      {"plugin:sql|execute", "quickchat", "ovd://localhost/quickchat", true},
      {"plugin:dialog|confirm", "main", "ovd://localhost/", true},
      // A third window has no framework rights but keeps the program's own commands.
      {"plugin:window|close", "settings", "ovd://localhost/", false},
      {"fs_read_file", "settings", "ovd://localhost/", true},
      // Nothing from a document off the application's origin.
      {"fs_read_file", "main", "https://example.com/", false},
      {"plugin:sql|select", "main", "ovd://localhost.evil/", false},
      {"plugin:sql|select", "main", "ovd://localhost:8080/", false},
      {"plugin:sql|select", "main", "http://localhost/", false},
      {"plugin:sql|select", "main", "", false},
      // Nothing from a frame inside the application's own page, whatever its origin.
      {"store_credential", "main", "ovd://localhost/", false, false},
      {"plugin:app|version", "quickchat", "ovd://localhost/quickchat", false, false},
  };
  for (const auto& c : cases) {
    // Three things decide a call: the command, the window's label and the document it comes from.
    // "plugin:window|close" is refused to "settings" by label, while "fs_read_file" passes there
    // and is refused only for its address. The origin is compared whole, so another port, another
    // scheme or a longer host name does not match.
    auto refusal =
        webhost::check_call(cap, webhost::AppOrigin("ovd"), c.cmd, {1, c.window, c.uri, c.top_level_document});
    EXPECT_EQ(!refusal.has_value(), c.allowed) << c.cmd << " from " << c.window << " at " << c.uri;
    if (refusal) {
      // The text is the same whichever of the conditions failed, so it does not tell the page why.
      EXPECT_EQ(*refusal, std::string(c.cmd) + " not allowed by ACL");
    }
  }
}

TEST(AppUrl, only_app_relative_addresses_are_accepted) {
  const std::pair<const char*, const char*> cases[] = {
      {"index.html", "ovd://localhost/index.html"},
      {"/quickchat", "ovd://localhost/quickchat"},
      {"quickchat?x=1", "ovd://localhost/quickchat?x=1"},
      {"/a:b", "ovd://localhost/a:b"},
      {"https://example.com/", nullptr},
      {"javascript:alert(1)", nullptr},
      {"file:///etc/passwd", nullptr},
      {"//example.com/x", nullptr},
      {"ovd://localhost/index.html", nullptr},
      {"", nullptr},
  };
  for (const auto& [url, expected] : cases) {
    SCOPED_TRACE(url);
    auto got = webhost::AppOrigin("ovd").app_url(url);
    // A null expectation marks an address that must be refused.
    if (expected) {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, expected);
    } else {
      EXPECT_FALSE(got.has_value());
    }
  }
}

TEST(Csp, nine_directives_in_order_with_configured_origins_then_no_frames) {
  const std::string csp = build_csp();
  // Compared as one string, so the order of directives and of the sources within them counts, and
  // so does the spacing.
  EXPECT_EQ(csp,
            "default-src 'self'; connect-src 'self' ipc: " + std::string(build::kIpcOrigin) + " " +
                std::string(build::kSiteOrigin) + " " + std::string(build::kProxyOrigin) +
                "; script-src 'self'; style-src 'self' 'unsafe-inline' " + std::string(build::kFontCssOrigin) +
                "; font-src 'self' " + std::string(build::kFontFileOrigin) +
                "; img-src 'self' data: asset: " + std::string(build::kAssetOrigin) +
                "; object-src 'none'; base-uri 'self'; frame-ancestors 'none'; frame-src 'none'; child-src 'none'; "
                "worker-src 'self'");
  // Browsers ignore 'unsafe-inline' in a source list that also carries a nonce, so a nonce in
  // style-src would switch off the inline styles allowed there.
  EXPECT_EQ(csp.find("nonce"), std::string::npos);
}

TEST(AppContext, identity_and_windows) {
  static const webhost::AssetTable empty{};
  const auto ctx = create_app_context(empty);
  EXPECT_EQ(ctx.product_name, "Orva Vendrel");
  EXPECT_EQ(ctx.version, build::kVersion);
  EXPECT_TRUE(ctx.identifier.ends_with(".vendrel"));
  // Asserted, not just expected, because the next line reads the first element.
  ASSERT_EQ(ctx.windows.size(), 1u);
  const auto& w = ctx.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.width, 1200);
  EXPECT_EQ(w.height, 800);
  EXPECT_EQ(w.min_width, 900);
  EXPECT_EQ(w.min_height, 600);
  EXPECT_TRUE(w.center && w.maximized && !w.decorations);
  // The same name the database tests hand to SqlPlugin::preload.
  EXPECT_EQ(ctx.sql_preload, std::vector<std::string>{"sqlite:ovd.db"});

  const auto q = quickchat_window_config();
  EXPECT_EQ(q.label, "quickchat");
  EXPECT_EQ(q.title, "QuickChat");
  EXPECT_EQ(q.width, 400);
  EXPECT_EQ(q.height, 280);
  EXPECT_EQ(q.min_width, 320);
  EXPECT_EQ(q.min_height, 200);
  EXPECT_TRUE(q.always_on_top && q.skip_taskbar && q.center && !q.decorations && !q.minimizable && !q.maximizable);
}

TEST(Version, the_page_carries_the_projects_one_version) {
  std::ifstream in(std::string(OVD_SOURCE_DIR) + "/ui/package.json");
  ASSERT_TRUE(in) << "ui/package.json";
  // Malformed JSON, or a missing "version" below, throws, which the test framework reports as a
  // failure of this test.
  const auto package = nlohmann::json::parse(in);
  EXPECT_EQ(package.at("version").get<std::string>(), build::kVersion)
      << "ui/package.json and project(VERSION) in CMakeLists.txt must name the same version";
  // A new version therefore has to be written here as well as in the two places named above.
  EXPECT_EQ(build::kVersion, "1.53.109");
}

TEST(AppContext, default_icon_is_white_on_opaque_cyan) {
  const auto px = default_window_icon();
  std::set<std::array<int, 4>> colours;
  // The pixels are four bytes each, with opacity last, so the size must be a multiple of four. The
  // set keeps one of each distinct colour: equality below means that both colours occur, that no
  // third one does, and that no pixel is even partly transparent.
  for (std::size_t i = 0; i < px.size(); i += 4) colours.insert({px[i], px[i + 1], px[i + 2], px[i + 3]});
  EXPECT_EQ(colours, (std::set<std::array<int, 4>>{{0xFF, 0xFF, 0xFF, 0xFF}, {0x00, 0xB4, 0xD8, 0xFF}}));
}

}  // namespace
}  // namespace ovd
