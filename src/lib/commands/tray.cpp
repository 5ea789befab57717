/*
 * Passes the tooltip text to the application object and returns its result unchanged.
 */
#include "lib/commands/tray.hpp"

namespace ovd::commands {

Result<void> update_tray_tooltip(const TooltipArgs& args, AppHandle& app) { return app.set_tray_tooltip(args.text); }

}  // namespace ovd::commands
