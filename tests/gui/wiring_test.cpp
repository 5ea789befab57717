// The program's router as the program wires it: what the capability grants
// is served, or deliberately left unserved by name.
#include "app/wiring.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "lib/app_context.hpp"
#include "no_app.hpp"
#include "webhost/core/main_thread.hpp"
#include "webhost/gtk/application.hpp"
#include "webhost/gtk/dialog_plugin.hpp"

namespace ovd::app {
namespace {

TEST(Wiring, every_granted_command_is_served_or_listed_as_deliberately_unserved) {
  // The thread is marked and the toolkit initialised before any webhost object is built;
  // ASSERT_TRUE stops the test here if the toolkit does not come up.
  webhost::mark_main_thread();
  ASSERT_TRUE(webhost::init_toolkit(nullptr, nullptr).ok());
  const AppContext ctx = create_app_context(webhost::embedded_assets());
  webhost::ApplicationConfig config;
  config.identifier = "ovd-wiring-test";
  config.scheme = ctx.scheme;
  config.assets = ctx.assets;
  webhost::Application application(std::move(config));
  webhost::SqlPlugin sql(std::filesystem::temp_directory_path() / "ovd-wiring-test");
  testing::NoApp handle;
  // The dialog commands are registered through a callback with a null second argument, since this
  // test never opens a window and only asks which names the router serves.
  wire_router(application.router(), ctx,
              {sql, handle, [](webhost::Router& r) { webhost::register_dialog_plugin(r, nullptr); }});

  const auto unserved = unserved_commands();
  EXPECT_TRUE(std::is_sorted(unserved.begin(), unserved.end()));
  // The set gives the lookup below its own ordering, so a list that fails the sortedness check
  // still yields correct per-command results.
  const std::set<std::string_view> deliberately(unserved.begin(), unserved.end());
  const auto granted = ctx.capability.command_names();
  for (const auto& name : granted) {
    const bool served = application.router().serves(name);
    // Exactly one of the two must hold: served and unlisted passes, unserved and listed passes,
    // while both true or both false fails.
    EXPECT_NE(served, deliberately.count(name) == 1)
        << name << (served ? " is served and listed as unserved" : " is granted but neither served nor listed");
  }
  // The opposite direction: a listed name that the capability no longer grants fails here, which
  // the loop over granted names could not notice.
  for (auto name : unserved)
    EXPECT_NE(std::find(granted.begin(), granted.end(), name), granted.end()) << name << " is listed but not granted";
}

}  // namespace
}  // namespace ovd::app
