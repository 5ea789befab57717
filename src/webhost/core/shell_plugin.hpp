// The shell plug-in: "plugin:shell|open" and the start script that sends
// links meant for a new window to the system's default handler.
#pragma once

#include <string>

#include "webhost/core/router.hpp"

namespace ovd::webhost {

// Main thread. Registers "plugin:shell|open" {path}: opens path with the
// launcher program (launcher.hpp) when the shell open scope allows it, answering
// null; otherwise fails without opening anything (texts in
// core/shell_open.hpp).
void register_shell_plugin(Router& router, std::string launcher);

// JavaScript for every page, run at document start before the page's own
// code: a click on a link whose target is "_blank" and whose address begins
// with "http://", "https://", "mailto:" or "tel:" opens that address through
// "plugin:shell|open" instead of the web view. A click the page has already
// handled (default prevented) is left alone.
std::string shell_start_script();

}  // namespace ovd::webhost
