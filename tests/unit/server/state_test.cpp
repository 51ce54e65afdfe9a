// The session record.
#include <gtest/gtest.h>

#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <string>

#include "server/state.hpp"
#include "support/run_on.hpp"

namespace kestrova::server {
namespace {

namespace asio = boost::asio;

// Each lock is taken with co_await and held through the returned guard. The inner braces release
// the server_task lock before inner is locked, so the two are never held together.
TEST(ServerStateTest, NewSessionIsEmptyAndSendingFailsQuietly) {
  asio::thread_pool pool(2);
  auto state = ServerState::create();
  test::run_on(pool, [&]() -> asio::awaitable<void> {
    {
      auto slot = co_await state->server_task.lock();
      EXPECT_FALSE(slot->task.has_value());
      EXPECT_FALSE(slot->fallback.has_value());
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
    // With no subscribers, send returns false.
    EXPECT_FALSE(inner->broadcast_tx.send(std::string(R"({"type":"reload"})")));
    // A later subscriber never sees what was sent before it subscribed.
    Subscription sub = inner->broadcast_tx.subscribe();
    // The new subscription starts with nothing pending, despite the earlier send.
    EXPECT_EQ(sub.pending(), 0u);
    EXPECT_TRUE(inner->broadcast_tx.send(std::string("after")));
    // recv yields a value that must be checked and then dereferenced twice to reach the text.
    auto text = co_await sub.recv();
    EXPECT_TRUE(text && **text == "after");
  });
}

// A path with no folder gives ".", a file at the root gives "/", and otherwise the part before the
// last slash is returned.
TEST(ServerStateTest, DeckFolderOfAPathWithoutFolderIsDot) {
  EXPECT_EQ(deck_folder("deck.html"), ".");
  EXPECT_EQ(deck_folder("/home/a/deck.html"), "/home/a");
  EXPECT_EQ(deck_folder("talks/deck.html"), "talks");
  EXPECT_EQ(deck_folder("/deck.html"), "/");
}

}  // namespace
}  // namespace kestrova::server
