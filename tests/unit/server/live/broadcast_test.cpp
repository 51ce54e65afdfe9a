// The broadcast channel of the session messages.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>

#include <string>
#include <vector>

#include "server/live/broadcast.hpp"
#include "support/run_on.hpp"

namespace kestrova::server {
namespace {

namespace asio = boost::asio;

// Exercises the fan-out channel. A BroadcastSender hands each sent text to every Subscription
// taken from it, and each subscription queues those texts until recv takes them. recv yields
// either a shared text or a RecvError. The tests fix the contract: all subscribers see one order,
// texts are shared by pointer, a waiting recv is woken by send or close, and a subscriber more
// than 256 texts behind is lagged alone. Destroying a subscription removes it from the sender.
TEST(BroadcastTest, EverySubscriberReceivesTheSameOrderFromConcurrentSenders) {
  asio::thread_pool pool(4);
  BroadcastSender tx;
  constexpr int kSubs = 5;
  constexpr int kSenders = 4;
  constexpr int kPerSender = 50;  // 200 in all: below the capacity, nobody lags
  std::vector<Subscription> subs;
  // All subscriptions exist before any send, so every queue receives all 200 texts.
  for (int i = 0; i < kSubs; ++i) subs.push_back(tx.subscribe());
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([&, s] {
      for (int n = 0; n < kPerSender; ++n) tx.send(std::to_string(s) + ":" + std::to_string(n));
    });
  }
  // Every sender is joined before anything is received, so all texts are already queued when the
  // coroutine reads them. The loop below therefore checks ordering, not wakeups.
  for (auto& t : senders) t.join();
  std::vector<std::vector<std::string>> got(kSubs);
  test::run_on(pool, [&]() -> asio::awaitable<void> {
    for (int i = 0; i < kSubs; ++i) {
      for (int n = 0; n < kSenders * kPerSender; ++n) {
        auto text = co_await subs[i].recv();
        EXPECT_TRUE(text);
        // Reading from this subscriber stops on an error, so the double dereference is never
        // applied to an empty result.
        if (!text) break;
        // The outer * takes the value out of the result, and the inner * reads the shared string
        // it points to.
        got[i].push_back(**text);
      }
    }
  });
  // Equal vectors mean the four senders were interleaved once, and that single order reached all
  // five queues identically.
  for (int i = 1; i < kSubs; ++i) EXPECT_EQ(got[i], got[0]);
  // Each sender's own texts keep their order.
  for (int s = 0; s < kSenders; ++s) {
    int last = -1;
    for (const auto& t : got[0]) {
      // Texts have the form "sender:index". For "2:17", the part before ':' selects sender 2 and
      // stoi of the rest gives 17.
      if (t.substr(0, t.find(':')) != std::to_string(s)) continue;
      const int n = std::stoi(t.substr(t.find(':') + 1));
      // Starting from last = -1, each sender's indices must appear as 0, 1, 2, ... with none
      // skipped or swapped.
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
  test::run_on(pool, [&]() -> asio::awaitable<void> {
    auto ra = co_await a.recv();
    auto rb = co_await b.recv();
    // Comparing raw pointers, not contents, shows that both subscribers got the very string object
    // passed to send.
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
  // The sleep gives the spawned recv time to find the queue empty and suspend, so the send below
  // has to wake it.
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
  // This is spawned before any send, so it is already waiting when the lag happens.
  auto ended = asio::co_spawn(pool, slow.wait_ended(), asio::use_future);
  for (int i = 0; i < 256; ++i) tx.send(std::to_string(i));
  EXPECT_EQ(slow.pending(), 256u);
  EXPECT_FALSE(slow.lagged());
  test::run_on(pool, take_fast);
  // A zero-length wait shows the end has not fired, even after 256 queued texts and a drained fast
  // queue.
  EXPECT_EQ(ended.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  tx.send(std::string("256"));
  ended.get();  // the lag wakes a task waiting for the end
  EXPECT_TRUE(slow.lagged());
  // The lag dropped the 256 queued texts and did not keep the 257th, so nothing is pending.
  EXPECT_EQ(slow.pending(), 0u);
  // A text sent after the lag is not queued for slow, but fast still gets it as its 258th.
  tx.send(std::string("257"));
  test::run_on(pool, take_fast);
  test::run_on(pool, [&]() -> asio::awaitable<void> {
    auto r = co_await slow.recv();
    // A lagged subscription reports RecvError::lagged from recv instead of waiting for more texts.
    EXPECT_FALSE(r);
    if (!r) {
      EXPECT_EQ(r.error(), RecvError::lagged);
    }
  });
  ASSERT_EQ(fast_got.size(), 258u);
  // fast received 0 through 257 in order, unaffected by slow being lagged.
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
    // close ends the subscription from its own side, and the suspended recv returns
    // RecvError::closed.
    sub.close();
    EXPECT_TRUE(r.get());
    EXPECT_FALSE(sub.lagged());
  }
  // Leaving the block destroyed sub, which removed it from tx. send then returns false because no
  // subscriber took the text.
  EXPECT_EQ(tx.subscriber_count(), 0u);
  EXPECT_FALSE(tx.send(std::string("gone")));
}

}  // namespace
}  // namespace kestrova::server
