/*
 * Makes a tray item from an id and a title, after checking that the tooltip is text a C string can
 * carry whole. The same check comes before later changes, so a refused text leaves both the shown
 * title and the stored copy alone. The object holds a reference to the indicator and one to its
 * menu until it is destroyed.
 */
#include "webhost/gtk/tray_icon.hpp"

#include <gtk/gtk.h>

#include <libayatana-appindicator/app-indicator.h>

namespace ovd::webhost {

namespace {

constexpr const char* kIconName = "internet-chat";

Result<void> check_tooltip(const std::string& text) {
  // The title is handed over through c_str(), which would end at the first NUL: of "a", NUL, "b"
  // only "a" would show.
  if (text.find('\0') != std::string::npos) return fail("tray tooltip refused: the text contains a NUL character");
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    return fail("tray tooltip refused: the text is not valid UTF-8");
  return {};
}

}  // namespace

Result<std::unique_ptr<TrayIcon>> TrayIcon::create(const std::string& id, const std::string& tooltip) {
  if (id.empty()) return fail("tray icon refused: the id is empty");
  if (auto r = check_tooltip(tooltip); !r) return std::move(r).take_error();

  std::unique_ptr<TrayIcon> icon(new TrayIcon());
  icon->id_ = id;
  icon->tooltip_ = tooltip;
  AppIndicator* indicator = app_indicator_new(id.c_str(), kIconName, APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (!indicator) return fail("tray icon " + id + " could not be created");
  icon->indicator_.reset(G_OBJECT(indicator));
  // appindicator registers the item with the tray host only once it has a
  // menu (without one the icon never appears); an empty menu makes it appear
  // without offering anything.
  auto menu = sink_ref(gtk_menu_new());
  app_indicator_set_menu(indicator, GTK_MENU(menu.get()));
  // Moves the reference from the local owner to the member; the count stays the same.
  icon->menu_.reset(G_OBJECT(menu.release()));
  app_indicator_set_title(indicator, tooltip.c_str());
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  return icon;
}

Result<void> TrayIcon::set_tooltip(const std::string& text) {
  if (auto r = check_tooltip(text); !r) return r;
  app_indicator_set_title(APP_INDICATOR(indicator_.get()), text.c_str());
  tooltip_ = text;
  return {};
}

}  // namespace ovd::webhost
