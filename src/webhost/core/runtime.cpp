/*
 * Runs tasks on threads that share one locked queue, and builds ordered queues on top. A
 * SerialQueue occupies at most one pool worker at a time: its first task submits a drain, and
 * later ones join that drain until the queue is empty.
 */
#include "webhost/core/runtime.hpp"

#include <algorithm>
#include <utility>

namespace ovd::webhost {

ThreadPool::ThreadPool(std::size_t threads, std::size_t max_threads, std::chrono::microseconds linger)
    : max_threads_(max_threads), linger_(linger) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  // No lock is held from here on, because the workers need mutex_ to finish the queue before they
  // can be joined.
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void ThreadPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    queued_.store(tasks_.size(), std::memory_order_release);
    // Compares waiting workers with queued tasks: with one idle worker, a first task starts no
    // thread (1 < 1 fails), but a second one queued before that worker wakes does (1 < 2). At
    // max_threads_ the task just waits.
    if (idle_ < tasks_.size() && threads_.size() < max_threads_) threads_.emplace_back([this] { work(); });
  }
  wake_.notify_one();
}

void ThreadPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      // A lingering worker counts as idle too, so submit does not start a thread in its place.
      ++idle_;
      if (linger_.count() > 0 && tasks_.empty() && !stopping_) {
        // Lingering with the lock held would block submit; another worker may take the task
        // meanwhile, so the wait below checks again under the lock.
        lock.unlock();
        yield_until([this] { return queued_.load(std::memory_order_acquire) != 0; }, linger_);
        lock.lock();
      }
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      --idle_;
      // Empty here implies stopping_, so a worker leaves only once the queue has run dry.
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
      queued_.store(tasks_.size(), std::memory_order_release);
    }
    task();
  }
}

struct SerialQueue::State {
  explicit State(ThreadPool& p) : pool(p) {}
  ThreadPool& pool;
  std::mutex mutex;
  std::deque<std::function<void()>> tasks;
  bool draining = false;

  // On a worker: runs the tasks until none is left.
  static void drain(const std::shared_ptr<State>& self) {
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(self->mutex);
        if (self->tasks.empty()) {
          // Cleared under the lock that saw the queue empty: a concurrent submit either has its
          // task found here or starts a new drain.
          self->draining = false;
          return;
        }
        task = std::move(self->tasks.front());
        self->tasks.pop_front();
      }
      task();
    }
  }
};

SerialQueue::SerialQueue(ThreadPool& pool) : state_(std::make_shared<State>(pool)) {}

void SerialQueue::submit(std::function<void()> task) {
  bool start = false;
  {
    std::lock_guard lock(state_->mutex);
    state_->tasks.push_back(std::move(task));
    start = !std::exchange(state_->draining, true);
  }
  if (start) state_->pool.submit([state = state_] { State::drain(state); });
}

// hardware_concurrency() may return 0, which the clamp turns into 2 starting workers; 16 gives 8.
ThreadPool& async_workers() {
  // Leaked on purpose: workers may still be running when static destructors
  // run at exit, and a joined pool there would hold the process open.
  static auto* pool = new ThreadPool(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8), 256);
  return *pool;
}

ThreadPool& blocking_pool() {
  static auto* pool = new ThreadPool(1, 64);
  return *pool;
}

}  // namespace ovd::webhost
