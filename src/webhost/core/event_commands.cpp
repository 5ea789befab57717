/*
 * Turns four page commands into calls on one EventHub. The argument readers reject a bad call
 * themselves, so a handler that gets nullopt just returns and the call is answered once. A handler
 * whose arguments pass changes or uses the hub first and resolves afterwards.
 */
#include "webhost/core/event_commands.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

#include "webhost/core/arg_error.hpp"
#include "webhost/core/json_text.hpp"

namespace ovd::webhost {
namespace {

using nlohmann::json;

// The member as a non-empty string; else rejects the call and yields nullopt.
std::optional<std::string> name_arg(Call& call, std::string_view key) {
  // On a value that is not an object find yields end(), so null or array args are reported as a
  // missing key.
  auto it = call.args.find(key);
  if (it == call.args.end()) {
    call.responder.reject(arg_error(call.cmd, key, "missing required key " + std::string(key)).text);
    return std::nullopt;
  }
  if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
    call.responder.reject(arg_error(call.cmd, key, "expected a non-empty string").text);
    return std::nullopt;
  }
  return it->get<std::string>();
}

// Same contract as name_arg: nullopt means the call has already been rejected.
std::optional<std::uint64_t> id_arg(Call& call, std::string_view key) {
  auto it = call.args.find(key);
  if (it == call.args.end()) {
    call.responder.reject(arg_error(call.cmd, key, "missing required key " + std::string(key)).text);
    return std::nullopt;
  }
  // Parsed JSON holds non-negative integers as unsigned, built JSON as signed.
  const bool negative = !it->is_number_unsigned() && it->is_number_integer() && it->get<std::int64_t>() < 0;
  // Floats fail even when whole: 7 passes, 7.0 and -1 are refused.
  if (!it->is_number_integer() || negative) {
    call.responder.reject(arg_error(call.cmd, key, "expected a non-negative integer").text);
    return std::nullopt;
  }
  return it->get<std::uint64_t>();
}

std::string payload_text(const Call& call) {
  auto it = call.args.find("payload");
  if (it == call.args.end()) return "null";
  return dump_json(*it);
}

}  // namespace

void register_event_commands(Router& router, EventHub& hub) {
  router.add("plugin:event|listen", [&hub](Call& call) {
    auto event = name_arg(call, "event");
    if (!event) return;
    auto handler = id_arg(call, "handler");
    if (!handler) return;
    hub.listen(call.caller.view, *event, *handler);
    // The page's own id goes back as the answer; it is what unlisten later expects as eventId.
    call.responder.resolve_json(std::to_string(*handler));
  });

  router.add("plugin:event|unlisten", [&hub](Call& call) {
    auto event = name_arg(call, "event");
    if (!event) return;
    auto id = id_arg(call, "eventId");
    if (!id) return;
    // An id or event that was not registered is no error: the hub ignores it and the answer is
    // still null.
    hub.unlisten(call.caller.view, *event, *id);
    call.responder.resolve_null();
  });

  router.add("plugin:event|emit", [&hub](Call& call) {
    auto event = name_arg(call, "event");
    if (!event) return;
    hub.emit(*event, payload_text(call));
    call.responder.resolve_null();
  });

  router.add("plugin:event|emit_to", [&hub](Call& call) {
    // Must be non-empty, since emit takes an empty label to mean every view.
    auto target = name_arg(call, "target");
    if (!target) return;
    auto event = name_arg(call, "event");
    if (!event) return;
    hub.emit(*event, payload_text(call), *target);
    call.responder.resolve_null();
  });
}

}  // namespace ovd::webhost
