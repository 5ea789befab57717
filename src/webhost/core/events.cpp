/*
 * Keeps each view's listener ids by event name and delivers an emission as one sink call per
 * listening view, carrying all its ids. A view has to be added before it can listen, as calls for
 * an unknown view do nothing. No lock guards the map.
 */
#include "webhost/core/events.hpp"

#include "webhost/core/main_thread.hpp"

namespace ovd::webhost {

void EventHub::add_view(ViewId view, std::string label, Sink sink) {
  // Adding a known view again replaces its entry, listeners included.
  views_[view] = View{std::move(label), std::move(sink), {}};
}

void EventHub::remove_view(ViewId view) { views_.erase(view); }

void EventHub::reset_view(ViewId view) {
  // Label and sink stay, so the new page can listen without another add_view.
  if (auto it = views_.find(view); it != views_.end()) it->second.listeners.clear();
}

void EventHub::listen(ViewId view, const std::string& event, std::uint64_t handler_id) {
  if (auto it = views_.find(view); it != views_.end()) it->second.listeners[event].insert(handler_id);
}

void EventHub::unlisten(ViewId view, const std::string& event, std::uint64_t handler_id) {
  auto it = views_.find(view);
  if (it == views_.end()) return;
  auto l = it->second.listeners.find(event);
  if (l == it->second.listeners.end()) return;
  l->second.erase(handler_id);
  if (l->second.empty()) it->second.listeners.erase(l);
}

void EventHub::emit(const std::string& event, const std::string& payload_json, const std::string& target_label) {
  // Copy the deliveries first: a sink may run page code that listens or
  // unlistens, which must not invalidate this walk.
  std::vector<std::pair<Sink, std::set<std::uint64_t>>> deliveries;
  for (auto& [id, view] : views_) {
    if (!target_label.empty() && view.label != target_label) continue;
    auto l = view.listeners.find(event);
    if (l == view.listeners.end() || l->second.empty()) continue;
    // The sink is copied too, so it outlives a remove_view made during delivery. A listener
    // removed by an earlier sink still gets this event.
    deliveries.emplace_back(view.sink, l->second);
  }
  for (auto& [sink, ids] : deliveries) sink(event, ids, payload_json);
}

EventHub& event_hub() {
  static EventHub hub;
  return hub;
}

void emit_from_any_thread(std::string event, std::string payload_json) {
  post_to_main([event = std::move(event), payload = std::move(payload_json)] { event_hub().emit(event, payload); });
}

}  // namespace ovd::webhost
