/*
 * Answers the page's questions about name and version with JSON text that is built once at
 * registration and kept in each handler.
 */
#include "webhost/core/app_commands.hpp"

#include <nlohmann/json.hpp>

namespace ovd::webhost {

void register_app_commands(Router& router, AppInfo info) {
  router.add("plugin:app|version",
             [text = nlohmann::json(info.version).dump()](Call& call) { call.responder.resolve_json(text); });
  router.add("plugin:app|name",
             [text = nlohmann::json(info.name).dump()](Call& call) { call.responder.resolve_json(text); });
}

}  // namespace ovd::webhost
