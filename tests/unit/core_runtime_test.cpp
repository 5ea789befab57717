// The runtime's serial queues: one queue runs its tasks in order and one at
// a time, while other queues go on.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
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

}  // namespace
}  // namespace ovd::webhost
