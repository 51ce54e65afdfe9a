// The asynchronous mutex.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include <atomic>
#include <vector>

#include "support/run_on.hpp"
#include "util/async/event.hpp"
#include "util/async/mutex.hpp"

namespace kestrova::util {
namespace {

namespace asio = boost::asio;

// Waiters are served in arrival order: on one thread the spawned tasks ask in spawn order.
TEST(AsyncMutexTest, WaitersAreServedInArrivalOrder) {
  // No thread runs this context, so each poll or run call decides exactly which tasks make
  // progress.
  asio::io_context io;
  util::AsyncMutex<std::vector<int>> mutex;
  util::AsyncEvent release_first;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        // The first task takes the lock and then parks on the event, so every later task must
        // queue behind it.
        auto g = co_await mutex.lock();
        co_await release_first.wait();
      },
      asio::detached);
  // poll runs only ready handlers: afterwards the first task holds the lock and waits on the
  // event.
  io.poll();
  constexpr int kWaiters = 100;
  for (int i = 0; i < kWaiters; ++i) {
    asio::co_spawn(
        io,
        [&, i]() -> asio::awaitable<void> {
          auto g = co_await mutex.lock();
          g->push_back(i);
          // Yield while holding it: nobody may overtake.
          co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
        },
        asio::detached);
  }
  // This poll starts all 100 tasks in spawn order, and each reaches lock and queues in that order.
  io.poll();
  release_first.set();
  // run drains everything: each waiter in turn pushes its index, yields while holding the guard,
  // then releases. A waiter overtaking during a yield would put the vector out of order.
  io.run();
  // run returned because the context ran out of work, and without restart the next run would
  // return at once.
  io.restart();
  std::vector<int> order;
  asio::co_spawn(
      io, [&]() -> asio::awaitable<void> { order = *co_await mutex.lock(); }, asio::detached);
  io.run();
  ASSERT_EQ(order.size(), static_cast<std::size_t>(kWaiters));
  for (int i = 0; i < kWaiters; ++i) EXPECT_EQ(order[i], i) << "served out of arrival order";
}

// Many tasks on several threads: never two holders at once, nobody lost.
TEST(AsyncMutexTest, ExclusiveAcrossThreads) {
  asio::thread_pool pool(4);
  util::AsyncMutex<long> mutex;
  // inside counts current holders; a fetch_add that finds it non-zero means two tasks held the
  // lock together.
  std::atomic<int> inside{0};
  std::atomic<bool> overlap{false};
  constexpr int kTasks = 64;
  constexpr int kRounds = 200;
  std::vector<std::future<void>> done;
  for (int t = 0; t < kTasks; ++t) {
    done.push_back(asio::co_spawn(
        pool,
        [&]() -> asio::awaitable<void> {
          for (int r = 0; r < kRounds; ++r) {
            auto g = co_await mutex.lock();
            if (inside.fetch_add(1) != 0) overlap = true;
            const long before = *g;
            // Every 16th round yields between reading and writing the counter. A lost update would
            // then leave the total below 64 × 200 = 12800.
            if (r % 16 == 0) {
              co_await asio::post(co_await asio::this_coro::executor, asio::use_awaitable);
            }
            *g = before + 1;
            inside.fetch_sub(1);
          }
        },
        asio::use_future));
  }
  for (auto& f : done) f.get();
  EXPECT_FALSE(overlap);
  long total = 0;
  // The total is read under the lock only after every future has completed.
  test::run_on(pool, [&]() -> asio::awaitable<void> { total = *co_await mutex.lock(); });
  EXPECT_EQ(total, long{kTasks} * kRounds);
}

}  // namespace
}  // namespace kestrova::util
