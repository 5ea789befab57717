// The shell plug-in's open scope: which targets "plugin:shell|open" (and the
// navigation policy's hand-off to the system browser) may open.
#pragma once

#include <string_view>

namespace ovd::webhost {

// Pure. True when target matches ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+
// (a mailto:, tel:, http or https address, each followed by at least one word
// character and at least one further character).
bool shell_scope_allows(std::string_view target);

}  // namespace ovd::webhost
