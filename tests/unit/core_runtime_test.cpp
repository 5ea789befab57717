// The runtime's serial queues: one queue runs its tasks in order and one at
// a time, while other queues go on. And its short wait, yield_until.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "webhost/core/runtime.hpp"

namespace ovd::webhost {
namespace {

using namespace std::chrono_literals;

TEST(SerialQueue, runs_in_order_one_at_a_time_while_other_queues_go_on) {
  ThreadPool pool(2, 8);
  SerialQueue blocked(pool), other(pool);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::mutex mutex;
  std::vector<int> order;
  auto record = [&](int n) {
    std::lock_guard lock(mutex);
    order.push_back(n);
  };
  std::promise<void> first_started, other_ran, all_done;
  blocked.submit([&] {
    first_started.set_value();
    released.wait();
    record(1);
  });
  for (int n = 2; n <= 5; ++n) blocked.submit([&, n] { record(n); });
  blocked.submit([&] { all_done.set_value(); });
  first_started.get_future().wait();
  other.submit([&] { other_ran.set_value(); });
  // The other queue is not held up by the blocked one.
  EXPECT_EQ(other_ran.get_future().wait_for(10s), std::future_status::ready);
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(order.empty()) << "a later task ran before the first had finished";
  }
  release.set_value();
  ASSERT_EQ(all_done.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(YieldUntil, ends_when_the_condition_holds_or_the_wait_has_passed) {
  // Holds at once: no wait at all, even with none allowed.
  EXPECT_TRUE(yield_until([] { return true; }, 0us));

  // Never holds: false once the wait has passed, and not before.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(yield_until([] { return false; }, 2000us));
  EXPECT_GE(std::chrono::steady_clock::now() - start, 2000us);

  // Set by another thread within a wait far longer than it takes.
  std::atomic<bool> flag{false};
  std::thread setter([&] {
    std::this_thread::sleep_for(1ms);
    flag.store(true, std::memory_order_release);
  });
  EXPECT_TRUE(yield_until([&] { return flag.load(std::memory_order_acquire); }, 30s));
  setter.join();
}

}  // namespace
}  // namespace ovd::webhost
