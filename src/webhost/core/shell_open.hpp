// The body of "plugin:shell|open": opens an address with the desktop's
// default handler, within the shell open scope (shell_scope.hpp) only.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"

namespace ovd::webhost {

// Pure. nullopt when the scope allows target; else the refusal text
// "refused to open <target as a JSON string>: " followed by "a mailto:
// address may carry only subject, body, cc and bcc" for a mailto: address
// with another parameter, else by "only mailto:, tel:, http:// and https://
// addresses are opened".
std::optional<std::string> shell_open_refusal(std::string_view target);

// Any thread. Reads the required string member "path" of args (other members
// are ignored), checks the scope before anything else and, when it allows the
// target, starts the launcher program with it (launcher.hpp). A refused
// target opens nothing. Errors: the argument error, the refusal text, or the
// launcher's failure text.
Result<void> shell_open(const nlohmann::json& args, std::string_view launcher);

}  // namespace ovd::webhost
