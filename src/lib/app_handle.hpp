// What command bodies may ask of the running application beyond their
// arguments. The GTK program and the headless harness each supply one.
#pragma once

#include <string>

#include "base/result.hpp"

namespace ovd {

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // Main thread. Sets the tooltip of the tray icon "main-tray"; success
  // without effect when there is no such icon.
  virtual Result<void> set_tray_tooltip(const std::string& text) = 0;
};

}  // namespace ovd
