/*
 * Checks an address against the shell scope, then hands it to the launcher; a bad argument or a
 * refusal returns before anything is started.
 */
#include "webhost/core/shell_open.hpp"

#include "webhost/core/arg_error.hpp"
#include "webhost/core/json_text.hpp"
#include "webhost/core/launcher.hpp"
#include "webhost/core/shell_scope.hpp"

namespace ovd::webhost {

std::optional<std::string> shell_open_refusal(std::string_view target) {
  if (shell_scope_allows(target)) return std::nullopt;
  // Quoted as JSON so that control characters in the target stay visible.
  const auto quoted = dump_json(nlohmann::json(std::string(target)));
  if (!mailto_parameters_allowed(target))
    return "refused to open " + quoted + ": a mailto: address may carry only subject, body, cc and bcc";
  return "refused to open " + quoted + ": only mailto:, tel:, http:// and https:// addresses are opened";
}

Result<void> shell_open(const nlohmann::json& args, std::string_view launcher) {
  const auto it = args.find("path");  // end() for anything but an object
  if (it == args.end()) return arg_error("plugin:shell|open", "path", "missing required key path");
  if (!it->is_string()) return arg_error("plugin:shell|open", "path", "expected a string");
  // Refers to the string inside args without copying it, so args must stay unchanged until the
  // launcher call returns.
  const auto& target = it->get_ref<const std::string&>();
  if (auto refusal = shell_open_refusal(target)) return fail(std::move(*refusal));
  return launch_default_handler(launcher, target);
}

}  // namespace ovd::webhost
