// The session record, its asynchronous mutexes and the broadcast channel.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include <atomic>
#include <string>
#include <vector>

#include "server/live/broadcast.hpp"
#include "server/state.hpp"
#include "util/async/event.hpp"
#include "util/async/mutex.hpp"

namespace kestrova::server {
namespace {

namespace asio = boost::asio;

// Runs a coroutine on the pool and waits for its end.
template <class F>
void run(asio::thread_pool& pool, F f) {
  // Covers the shared session record, the async mutex and event it relies on, and the broadcast
  // channel. ServerState::create gives a record whose server_task and inner parts are each reached
  // through co_await lock(), which yields a guard used like a pointer; inner holds the session
  // fields and a BroadcastSender. deck_folder derives a folder from a deck path. The AsyncMutex
  // tests fix first-come service and exclusion across threads. Here, use_future makes get() block
  // the test thread until the coroutine ends, and it rethrows anything the coroutine threw.
  asio::co_spawn(pool, std::move(f), asio::use_future).get();
}

TEST(ServerStateTest, NewSessionIsEmptyAndSendingFailsQuietly) {
  asio::thread_pool pool(2);
  auto state = ServerState::create();
  run(pool, [&]() -> asio::awaitable<void> {
    {
      // The guard is scoped so that server_task is released before inner is locked, and only one
      // lock is held at a time.
      auto task = co_await state->server_task.lock();
      EXPECT_FALSE(task->has_value());
    }
    auto inner = co_await state->inner.lock();
    EXPECT_EQ(inner->app_handle, nullptr);
    EXPECT_FALSE(inner->file_path);
    EXPECT_EQ(inner->parsed, nullptr);
    EXPECT_EQ(inner->html, nullptr);
    EXPECT_EQ(inner->current_slide, 0u);
    EXPECT_EQ(inner->slide_count, 0u);
    EXPECT_FALSE(inner->audience_viewport);
    EXPECT_EQ(inner->broadcast_tx.subscriber_count(), 0u);
    // With no subscribers, send returns false and the text is dropped rather than kept.
    EXPECT_FALSE(inner->broadcast_tx.send(std::string(R"({"type":"reload"})")));
    // A later subscriber never sees what was sent before it subscribed.
    Subscription sub = inner->broadcast_tx.subscribe();
    EXPECT_EQ(sub.pending(), 0u);
    EXPECT_TRUE(inner->broadcast_tx.send(std::string("after")));
    auto text = co_await sub.recv();
    // recv yields a result holding a pointer to the text, hence the double dereference.
    EXPECT_TRUE(text && **text == "after");
  });
}

TEST(ServerStateTest, DeckFolderOfAPathWithoutFolderIsDot) {
  // A bare file name has no parent, so "." is returned instead of an empty string. A file at the
  // root keeps "/".
  EXPECT_EQ(deck_folder("deck.html"), ".");
  EXPECT_EQ(deck_folder("/home/a/deck.html"), "/home/a");
  EXPECT_EQ(deck_folder("talks/deck.html"), "talks");
  EXPECT_EQ(deck_folder("/deck.html"), "/");
}

// Waiters are served in arrival order: on one thread the spawned tasks ask in spawn order.
TEST(AsyncMutexTest, WaitersAreServedInArrivalOrder) {
  asio::io_context io;
  util::AsyncMutex<std::vector<int>> mutex;
  util::AsyncEvent release_first;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        // The first task takes the lock and holds it until release_first is set, so all 100 later
        // tasks must queue behind it.
        auto g = co_await mutex.lock();
        co_await release_first.wait();
      },
      asio::detached);
  // poll runs only ready handlers. The first task gets the lock and suspends on the event without
  // blocking the test thread.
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
  // On this one thread, each task reaches lock() in spawn order, so task 0 queues first and task
  // 99 last.
  io.poll();
  release_first.set();
  // Setting the event lets the first holder finish. run then drains the waiters, each getting the
  // lock only after the previous guard is destroyed.
  io.run();
  // run returned because the context ran out of work, so restart is required before it can run
  // again.
  io.restart();
  std::vector<int> order;
  asio::co_spawn(
      io, [&]() -> asio::awaitable<void> { order = *co_await mutex.lock(); }, asio::detached);
  io.run();
  ASSERT_EQ(order.size(), static_cast<std::size_t>(kWaiters));
  // A waiter that overtook another, for example one resumed during a post, would leave its index
  // out of place.
  for (int i = 0; i < kWaiters; ++i) EXPECT_EQ(order[i], i) << "served out of arrival order";
}

// Many tasks on several threads: never two holders at once, nobody lost.
TEST(AsyncMutexTest, ExclusiveAcrossThreads) {
  asio::thread_pool pool(4);
  util::AsyncMutex<long> mutex;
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
            // A non-zero result from fetch_add means another task was already between taking the
            // lock and releasing it.
            if (inside.fetch_add(1) != 0) overlap = true;
            const long before = *g;
            // Every sixteenth round yields while holding the lock, so other threads run in that
            // gap and must still be kept out.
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
  run(pool, [&]() -> asio::awaitable<void> { total = *co_await mutex.lock(); });
  // 64 tasks of 200 rounds each must give exactly 12800.
  EXPECT_EQ(total, long{kTasks} * kRounds);
}

TEST(BroadcastTest, EverySubscriberReceivesTheSameOrderFromConcurrentSenders) {
  asio::thread_pool pool(4);
  BroadcastSender tx;
  constexpr int kSubs = 5;
  constexpr int kSenders = 4;
  constexpr int kPerSender = 50;  // 200 in all: below the capacity, nobody lags
  std::vector<Subscription> subs;
  // Subscribing before any send means every queue holds all 200 texts.
  for (int i = 0; i < kSubs; ++i) subs.push_back(tx.subscribe());
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([&, s] {
      for (int n = 0; n < kPerSender; ++n) tx.send(std::to_string(s) + ":" + std::to_string(n));
    });
  }
  // Receiving starts only after every sender has finished, so recv never has to wait here.
  for (auto& t : senders) t.join();
  std::vector<std::vector<std::string>> got(kSubs);
  run(pool, [&]() -> asio::awaitable<void> {
    for (int i = 0; i < kSubs; ++i) {
      for (int n = 0; n < kSenders * kPerSender; ++n) {
        auto text = co_await subs[i].recv();
        EXPECT_TRUE(text);
        if (!text) break;
        got[i].push_back(**text);
      }
    }
  });
  // One order, chosen once, is delivered identically to all five subscribers.
  for (int i = 1; i < kSubs; ++i) EXPECT_EQ(got[i], got[0]);
  // Each sender's own texts keep their order.
  for (int s = 0; s < kSenders; ++s) {
    int last = -1;
    for (const auto& t : got[0]) {
      // The prefix before ':' names the sender. For "3:9", the text belongs to sender 3 and its
      // index is 9.
      if (t.substr(0, t.find(':')) != std::to_string(s)) continue;
      const int n = std::stoi(t.substr(t.find(':') + 1));
      EXPECT_EQ(n, last + 1);
      last = n;
    }
  }
}

TEST(BroadcastTest, TextsAreSharedNotCopied) {
  asio::thread_pool pool(1);
  BroadcastSender tx;
  Subscription a = tx.subscribe();
  Subscription b = tx.subscribe();
  auto text = std::make_shared<const std::string>("x");
  tx.send(text);
  run(pool, [&]() -> asio::awaitable<void> {
    auto ra = co_await a.recv();
    auto rb = co_await b.recv();
    // Pointer equality shows that each subscriber got the same string object that was passed to
    // send.
    EXPECT_EQ(ra->get(), text.get());
    EXPECT_EQ(rb->get(), text.get());
  });
}

TEST(BroadcastTest, WaitingReceiverIsWokenBySend) {
  asio::thread_pool pool(2);
  BroadcastSender tx;
  Subscription sub = tx.subscribe();
  auto got = asio::co_spawn(
      pool, [&]() -> asio::awaitable<std::string> { co_return **(co_await sub.recv()); },
      asio::use_future);
  // The pause lets recv suspend on an empty queue, so this send is what wakes it.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  tx.send(std::string("late"));
  EXPECT_EQ(got.get(), "late");
}

// Capacity 256: 256 untaken texts are fine; the 257th marks the subscriber lagged, it loses its
// queue and receives nothing more, while a subscriber that keeps up goes on.
TEST(BroadcastTest, SubscriberFallingBehindIsLaggedOthersGoOn) {
  asio::thread_pool pool(2);
  BroadcastSender tx;
  Subscription slow = tx.subscribe();
  Subscription fast = tx.subscribe();
  std::vector<std::string> fast_got;
  auto take_fast = [&]() -> asio::awaitable<void> {
    while (fast.pending() > 0) fast_got.push_back(**(co_await fast.recv()));
  };
  auto ended = asio::co_spawn(pool, slow.wait_ended(), asio::use_future);
  for (int i = 0; i < 256; ++i) tx.send(std::to_string(i));
  EXPECT_EQ(slow.pending(), 256u);
  EXPECT_FALSE(slow.lagged());
  run(pool, take_fast);
  // Neither 256 queued texts nor draining fast has ended slow's subscription.
  EXPECT_EQ(ended.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  tx.send(std::string("256"));
  ended.get();  // the lag wakes a task waiting for the end
  EXPECT_TRUE(slow.lagged());
  // The lag emptied slow's queue instead of dropping only the oldest text.
  EXPECT_EQ(slow.pending(), 0u);
  tx.send(std::string("257"));
  run(pool, take_fast);
  run(pool, [&]() -> asio::awaitable<void> {
    auto r = co_await slow.recv();
    EXPECT_FALSE(r);
    if (!r) {
      // After the lag, recv reports lagged immediately rather than waiting.
      EXPECT_EQ(r.error(), RecvError::lagged);
    }
  });
  ASSERT_EQ(fast_got.size(), 258u);
  for (int i = 0; i < 258; ++i) EXPECT_EQ(fast_got[i], std::to_string(i));
}

TEST(BroadcastTest, CloseWakesTheReceiverAndDestructionUnsubscribes) {
  asio::thread_pool pool(2);
  BroadcastSender tx;
  {
    Subscription sub = tx.subscribe();
    EXPECT_EQ(tx.subscriber_count(), 1u);
    auto r = asio::co_spawn(
        pool,
        [&]() -> asio::awaitable<bool> {
          auto got = co_await sub.recv();
          co_return !got && got.error() == RecvError::closed;
        },
        asio::use_future);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Closing from the subscriber's side wakes the pending recv with RecvError::closed.
    sub.close();
    EXPECT_TRUE(r.get());
    EXPECT_FALSE(sub.lagged());
  }
  // The destructor unsubscribed sub, so the count is back to zero and send finds no taker.
  EXPECT_EQ(tx.subscriber_count(), 0u);
  EXPECT_FALSE(tx.send(std::string("gone")));
}

}  // namespace
}  // namespace kestrova::server
