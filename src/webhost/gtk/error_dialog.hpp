// A native error box for a failure that ends the program before it has a
// window: the only thing the user sees of it when the program was started
// from a desktop menu.
#pragma once

#include <string>

namespace ovd::webhost {

// Main thread, with the toolkit initialised and no main loop running yet.
// Shows a modal error box of its own (no parent window) with title, summary
// as its bold first line, details below it and one button labelled close,
// and returns when the user has closed it.
void show_error_dialog(const std::string& title, const std::string& summary, const std::string& details,
                       const std::string& close);

}  // namespace ovd::webhost
