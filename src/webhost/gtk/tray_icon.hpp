// The notification-area icon, as a StatusNotifierItem through
// libayatana-appindicator.
//
// The tooltip text is the item's Title: the StatusNotifierItem protocol as
// appindicator speaks it has no separate tooltip, and hosts show the title
// when the pointer rests on the icon. The icon shows the theme icon
// "internet-chat". It has no menu items and no click handler: activating it
// does nothing (it carries an empty menu, without which appindicator never
// registers the item with the tray host). A desktop without a StatusNotifier host (or without a session
// bus) is not a failure: the icon then simply shows nowhere.
#pragma once

#include <memory>
#include <string>

#include "base/result.hpp"
#include "webhost/gtk/gtk_ptr.hpp"

namespace ovd::webhost {

class TrayIcon {
 public:
  // Main thread, after gtk_init. Fails when id is empty or the tooltip is not
  // text the item can carry (see set_tooltip).
  static Result<std::unique_ptr<TrayIcon>> create(const std::string& id, const std::string& tooltip);

  // Main thread. Shows text as the tooltip, line feeds included. Fails with
  // "tray tooltip refused: <reason>" for text with a NUL character or that is
  // not valid UTF-8; the tooltip then stays as it was.
  Result<void> set_tooltip(const std::string& text);
  const std::string& tooltip() const { return tooltip_; }
  const std::string& id() const { return id_; }

 private:
  TrayIcon() = default;

  std::string id_;
  std::string tooltip_;
  GObjectPtr<GObject> menu_;       // an empty GtkMenu; see tray_icon.cpp
  GObjectPtr<GObject> indicator_;  // the AppIndicator
};

}  // namespace ovd::webhost
