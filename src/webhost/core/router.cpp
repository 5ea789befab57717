/*
 * Puts a call through the depth check and then check_call, each of which rejects and returns,
 * before any handler sees it.
 */
#include "webhost/core/router.hpp"

#include "webhost/core/json_text.hpp"

namespace ovd::webhost {

std::string not_found_text(const std::string& cmd) { return "command " + cmd + " not found"; }

std::string too_deep_text(const std::string& cmd) {
  return "the arguments of " + cmd + " are nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
}

void Router::route(Call call) {
  if (!call.args.is_object()) call.args = nlohmann::json::object();
  if (nested_deeper_than(call.args, kMaxJsonDepth)) {
    call.responder.reject(too_deep_text(call.cmd));
    return;
  }
  if (auto refusal = check_call(capability_, origin_, call.cmd, call.caller)) {
    call.responder.reject(std::move(*refusal));
    return;
  }
  // A "plugin:" name without a handler is rejected here and never offered to app_handler_.
  if (call.cmd.rfind("plugin:", 0) == 0) {
    auto it = handlers_.find(call.cmd);
    if (it == handlers_.end()) {
      call.responder.reject(not_found_text(call.cmd));
      return;
    }
    it->second(call);
    return;
  }
  // A handler that returns false must leave the responder unanswered, since the first answer
  // stands and the rejection below would be ignored.
  if (app_handler_ && app_handler_(call)) return;
  call.responder.reject(not_found_text(call.cmd));
}

}  // namespace ovd::webhost
