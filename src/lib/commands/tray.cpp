#include "lib/commands/tray.hpp"

namespace ovd::commands {

Result<std::string> update_tray_tooltip(const ArgReader& args, AppHandle& app) {
  auto text = args.text("text");
  if (!text) return std::move(text).take_error();
  if (auto r = app.set_tray_tooltip(*text); !r) return std::move(r).take_error();
  return std::string("null");
}

}  // namespace ovd::commands
