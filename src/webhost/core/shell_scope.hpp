// The shell plug-in's open scope: which targets "plugin:shell|open" (and the
// navigation policy's hand-off to the system browser) may open.
#pragma once

#include <string_view>

namespace ovd::webhost {

// Pure. True when target matches ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+
// (a mailto:, tel:, http or https address, each followed by at least one word
// character and at least one further character), holds no control
// character, and is no mailto: address with parameters that
// mailto_parameters_allowed refuses.
bool shell_scope_allows(std::string_view target);

// Pure. False for a "mailto:" address whose query names any parameter but
// subject, body, cc and bcc (names as a mail program reads them: decoded,
// any case): some mail programs honour "attach" and the like, which would
// let a link send the user's files. True for every other target.
bool mailto_parameters_allowed(std::string_view target);

}  // namespace ovd::webhost
