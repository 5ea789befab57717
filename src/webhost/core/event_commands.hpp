// The framework's event commands: how a page listens to and emits app-wide
// events (events.hpp).
//
//   "plugin:event|listen"   {event, handler}          -> handler; the calling
//                           view's listener is registered before the answer
//   "plugin:event|unlisten" {event, eventId}          -> null
//   "plugin:event|emit"     {event, payload?}         -> null; to every view
//   "plugin:event|emit_to"  {target, event, payload?} -> null; to the views of
//                           the window labelled target
//
// `event` is a non-empty string, `handler` and `eventId` the page's listener
// ids (non-negative integers), `payload` any JSON value (absent: null),
// delivered as its JSON text. Emission reaches the listening views before
// the emitter's answer.
#pragma once

#include "webhost/core/events.hpp"
#include "webhost/core/router.hpp"

namespace ovd::webhost {

// Main thread. The handlers use hub for as long as the router lives.
void register_event_commands(Router& router, EventHub& hub);

}  // namespace ovd::webhost
