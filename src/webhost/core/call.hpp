// One call from a page: the command name, its JSON arguments, who called,
// and the responder that carries the one answer back.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

#include "webhost/core/responder.hpp"

namespace ovd::webhost {

using ViewId = std::uint64_t;

struct Caller {
  ViewId view = 0;
  std::string window_label;  // "main", "quickchat", ...
  std::string document_uri;  // the calling document's address when the call arrived
};

struct Call {
  std::string cmd;
  nlohmann::json args;  // an object; anything else reads as having no members
  Caller caller;
  Responder responder;
};

}  // namespace ovd::webhost
