// The framework's window commands ("plugin:window|…") and the web-view
// window creation ("plugin:webview|create_webview_window").
//
// Each acts on the window named by the argument `label` (the caller's own
// window when absent) and fails with "window not found: <label>" when there
// is none. Queries answer a JSON boolean, get_all_windows the list of
// labels, everything else null. The capability check has run before any of
// them is reached. Main thread.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "base/result.hpp"
#include "webhost/core/window_config.hpp"

namespace ovd::webhost {

class Application;

void register_window_commands(Application& app);

// Reads the options of a window to create ({label, url, title, width, …} in
// camelCase). Fails when label or url is missing, not text, or label holds
// characters other than letters, digits, "-", "_", "/" and ":". Pure.
Result<WindowConfig> read_window_options(const nlohmann::json& options);

}  // namespace ovd::webhost
