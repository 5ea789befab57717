// App-wide events: every view that listens to an event name gets each
// emission of it, in emission order (deliveries to one view are one FIFO).
//
// Main thread only. Emitters on other threads go through post_to_main first
// (emit_from_any_thread does that).
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "webhost/core/call.hpp"

namespace ovd::webhost {

class EventHub {
 public:
  // Delivers one event to one view: the event name, the listener ids of that
  // view for the name, and the payload as JSON text.
  using Sink = std::function<void(const std::string& event, const std::set<std::uint64_t>& handler_ids,
                                  const std::string& payload_json)>;

  void add_view(ViewId view, std::string label, Sink sink);
  void remove_view(ViewId view);
  // The page of a view was replaced (navigation or reload): its listeners are gone.
  void reset_view(ViewId view);

  void listen(ViewId view, const std::string& event, std::uint64_t handler_id);
  void unlisten(ViewId view, const std::string& event, std::uint64_t handler_id);

  // To every view (target empty) or to the views of one window label.
  void emit(const std::string& event, const std::string& payload_json, const std::string& target_label = {});

 private:
  struct View {
    std::string label;
    Sink sink;
    std::map<std::string, std::set<std::uint64_t>> listeners;
  };
  std::map<ViewId, View> views_;
};

// Main thread. The process-wide hub.
EventHub& event_hub();

// Any thread. Posts the emission to the main thread, after everything posted before it.
void emit_from_any_thread(std::string event, std::string payload_json);

}  // namespace ovd::webhost
