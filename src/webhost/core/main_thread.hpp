// Getting back to the main thread.
//
// The main thread is the thread that runs the default GLib main context: the
// event loop, the windows and web views, and every synchronous command.
// post_to_main may be called from any thread; the posted functions run on the
// main thread one after the other in the order they were posted (one FIFO),
// which keeps answers and events in emission order.
#pragma once

#include <functional>

namespace ovd::webhost {

// Any thread. Runs fn on the main thread, after everything posted before it.
void post_to_main(std::function<void()> fn);

// Any thread. True on the thread that first called mark_main_thread().
bool on_main_thread();

// Main thread, once at start (run() and the headless harness call it).
void mark_main_thread();

}  // namespace ovd::webhost
