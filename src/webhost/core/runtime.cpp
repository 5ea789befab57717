#include "webhost/core/runtime.hpp"

#include <algorithm>

namespace ovd::webhost {

ThreadPool::ThreadPool(std::size_t threads, std::size_t max_threads) : max_threads_(max_threads) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void ThreadPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    if (idle_ < tasks_.size() && threads_.size() < max_threads_) threads_.emplace_back([this] { work(); });
  }
  wake_.notify_one();
}

void ThreadPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ++idle_;
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      --idle_;
      if (tasks_.empty()) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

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
