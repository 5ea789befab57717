// The asynchronous runtime: a fixed pool of workers for the asynchronous
// commands, and a blocking pool for long waits (the sign-in listener).
//
// Tasks run in no particular order across workers; anything that must reach
// the page goes back through post_to_main (main_thread.hpp).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ovd::webhost {

// Any thread. Gives the processor to any other thread that wants it until
// `done()` holds or `wait` has passed, whichever comes first; true when
// `done()` held. For waits shorter than waking a sleeping thread costs.
template <typename Done>
bool yield_until(Done done, std::chrono::microseconds wait) {
  const auto until = std::chrono::steady_clock::now() + wait;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::yield();
  }
  return true;
}

// Starts with `threads` workers and grows by one whenever a task arrives
// while every worker is busy, up to `max_threads`, so that long tasks (a
// stream, a slow server) do not hold up the ones queued behind them.
//
// A worker that runs out of tasks keeps looking for the next one for
// `linger` (giving its processor to any other thread that wants it) before
// it sleeps. Where waking a sleeping thread costs a tenth of a millisecond,
// as on a virtual machine, calls that follow one another closely find their
// worker awake.
class ThreadPool {
 public:
  ThreadPool(std::size_t threads, std::size_t max_threads, std::chrono::microseconds linger = {});
  ~ThreadPool();  // finishes queued tasks, then joins
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Any thread.
  void submit(std::function<void()> task);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::size_t idle_ = 0;
  std::size_t max_threads_;
  std::chrono::microseconds linger_;
  // tasks_.size(), readable without the lock while a worker lingers.
  std::atomic<std::size_t> queued_{0};
  std::vector<std::thread> threads_;
};

// Runs its tasks one after the other, in the order they were submitted, on
// the workers of a pool: never two at once, never holding a worker while
// empty. Any thread may submit; tasks still queued when the queue object
// goes keep running (the queue's state lives as long as they do).
class SerialQueue {
 public:
  explicit SerialQueue(ThreadPool& pool);

  // Any thread.
  void submit(std::function<void()> task);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Any thread. The process-wide runtime, created on first use.
ThreadPool& async_workers();
ThreadPool& blocking_pool();

}  // namespace ovd::webhost
