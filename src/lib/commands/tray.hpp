// The tray icon's tooltip.
//
// The body of the command table (dispatch.cpp), on the main thread.
#pragma once

#include <string>
#include <tuple>

#include "base/result.hpp"
#include "lib/app_handle.hpp"
#include "lib/args.hpp"

namespace ovd::commands {

struct TooltipArgs {
  std::string text;
  static constexpr auto fields() { return std::tuple{field("text", &TooltipArgs::text)}; }
};

// The tooltip of "main-tray" becomes text; success without effect when
// there is no such icon, the framework's text when the platform refuses.
Result<void> update_tray_tooltip(const TooltipArgs& args, AppHandle& app);

}  // namespace ovd::commands
