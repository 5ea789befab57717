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
  std::string document_uri;  // the address of the view's top-level document when the call arrived
  // Whether the transport saw the call come from that top-level document,
  // not from a frame inside it. Nothing is allowed to a call that did not.
  bool top_level_document = false;
};

struct Call {
  std::string cmd;
  nlohmann::json args;  // an object; anything else reads as having no members
  Caller caller;
  Responder responder;
};

}  // namespace ovd::webhost
