#include <glib.h>

#include <cstdlib>
#include <string_view>

#include "lib/platform/bookmark_sources.hpp"

namespace ovd::platform {
namespace {

// The Chromium-family browsers under the XDG configuration folder.
struct Browser {
  std::string_view browser;
  std::string_view relative;
};
constexpr Browser kBrowsers[] = {
    {"Chrome", "google-chrome/Default/Bookmarks"},
    {"Chromium", "chromium/Default/Bookmarks"},
    {"Edge", "microsoft-edge/Default/Bookmarks"},
};

bool usable(const char* value) { return value && *value && g_utf8_validate(value, -1, nullptr); }

}  // namespace

Result<std::vector<BookmarkSource>> bookmark_sources() {
  // The XDG rule: $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
  std::string base;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (usable(xdg) && xdg[0] == '/') base = xdg;
  else if (usable(home)) base = std::string(home) + "/.config";
  else return fail("LOCALAPPDATA env var not set");

  std::vector<BookmarkSource> sources;
  for (const auto& b : kBrowsers) sources.push_back({std::string(b.browser), base + "/" + std::string(b.relative)});
  return sources;
}

}  // namespace ovd::platform
