// The command router: every call from a page comes here first.
//
// It refuses calls from documents off the application's origin, checks
// framework and plug-in commands ("plugin:group|name") against the
// capability, and hands the program's own commands to the application's
// handler. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "webhost/core/call.hpp"
#include "webhost/core/capability.hpp"
#include "webhost/core/message_json.hpp"

namespace ovd::webhost {

class Router {
 public:
  explicit Router(AppOrigin origin) : origin_(std::move(origin)) {}

  const AppOrigin& origin() const { return origin_; }

  // A framework command: answers call.responder now or later.
  using Handler = std::function<void(Call&)>;
  // The application's command handler: true when it took the call.
  using AppHandler = std::function<bool(Call&)>;

  void set_capability(Capability capability) { capability_ = std::move(capability); }
  const Capability& capability() const { return capability_; }

  void add(std::string name, Handler handler) { handlers_[std::move(name)] = std::move(handler); }
  void set_app_handler(AppHandler handler) { app_handler_ = std::move(handler); }

  // Which arguments the application's commands read as byte lists: what
  // the windows and the harness give parse_message for the messages they
  // route here. None until set.
  void set_byte_list_fields(ByteListFields fields) { byte_list_fields_ = std::move(fields); }
  const ByteListFields& byte_list_fields() const { return byte_list_fields_; }

  // Answers every call exactly once (here or through the handler it
  // reaches). Arguments nested deeper than kMaxJsonDepth (json_text.hpp)
  // are refused first, with too_deep_text.
  void route(Call call);

  // Whether a framework or plug-in command has a handler.
  bool serves(std::string_view name) const { return handlers_.find(name) != handlers_.end(); }

 private:
  AppOrigin origin_;
  Capability capability_;
  std::map<std::string, Handler, std::less<>> handlers_;
  AppHandler app_handler_;
  ByteListFields byte_list_fields_;
};

// The text for a name that no handler serves.
std::string not_found_text(const std::string& cmd);
// "the arguments of <cmd> are nested deeper than 256 levels"
std::string too_deep_text(const std::string& cmd);

}  // namespace ovd::webhost
