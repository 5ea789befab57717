#include "webhost/core/main_thread.hpp"

#include <glib.h>

#include <deque>
#include <mutex>
#include <thread>

namespace ovd::webhost {
namespace {

struct MainQueue {
  std::mutex mutex;
  std::deque<std::function<void()>> items;
  bool scheduled = false;
};

MainQueue& queue() {
  static MainQueue q;
  return q;
}

std::thread::id& main_id() {
  static std::thread::id id;
  return id;
}

gboolean drain(gpointer) {
  auto& q = queue();
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard lock(q.mutex);
      if (q.items.empty()) {
        q.scheduled = false;
        return G_SOURCE_REMOVE;
      }
      fn = std::move(q.items.front());
      q.items.pop_front();
    }
    fn();
  }
}

}  // namespace

void post_to_main(std::function<void()> fn) {
  auto& q = queue();
  bool schedule = false;
  {
    std::lock_guard lock(q.mutex);
    q.items.push_back(std::move(fn));
    if (!q.scheduled) {
      q.scheduled = true;
      schedule = true;
    }
  }
  // One idle source drains the whole queue in order, so ordering never
  // depends on how GLib orders sources of equal priority.
  // An attached source, never g_main_context_invoke: that would run the
  // queue at once when the caller is already on the main thread.
  if (schedule) {
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(source, drain, nullptr, nullptr);
    g_source_attach(source, nullptr);
    g_source_unref(source);
  }
}

bool on_main_thread() { return std::this_thread::get_id() == main_id(); }

void mark_main_thread() { main_id() = std::this_thread::get_id(); }

}  // namespace ovd::webhost
