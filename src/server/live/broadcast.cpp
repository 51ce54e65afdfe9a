/*
 * A broadcast channel for shared texts: one BroadcastSender hands each text to every Subscription,
 * each of which has its own bounded queue. If a subscriber's queue is full when a text arrives, it
 * is marked lagged and its queue emptied; from then on recv() reports lagged. Closing or lagging
 * ends a subscription and wakes both of its waiters, while a new text wakes only a waiting recv().
 * send nests the channel lock around each subscriber's lock, and waiters are woken only after the
 * subscriber's lock is released.
 */
#include "server/live/broadcast.hpp"

#include "util/async/waiter.hpp"

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace kestrova::server {

namespace asio = boost::asio;
using Handler = util::detail::Waiter;

namespace detail {

struct Subscriber {
  explicit Subscriber(std::size_t cap) : capacity(cap) {}

  const std::size_t capacity;
  mutable std::mutex mutex;
  std::deque<SharedText> queue;
  bool lagged = false;
  bool closed = false;
  std::optional<Handler> text_waiter;  // a recv() waiting for a text
  std::optional<Handler> end_waiter;   // a wait_ended() waiting for lag or close

  // Once ended, a subscriber never takes texts again: send skips it and recv reports the end.
  bool ended() const { return lagged || closed; }

  // Takes the waiters to wake (called with `mutex` held); they are posted after unlocking.
  void take_waiters(std::vector<Handler>& out, bool ending) {
    if (text_waiter) {
      out.push_back(std::move(*text_waiter));
      text_waiter.reset();
    }
    // An end_waiter stays parked through ordinary texts and is taken only when the subscription
    // ends.
    if (ending && end_waiter) {
      out.push_back(std::move(*end_waiter));
      end_waiter.reset();
    }
  }
};

struct BroadcastChannel {
  explicit BroadcastChannel(std::size_t cap) : capacity(cap) {}

  const std::size_t capacity;
  // Held for a whole send, so that every subscriber sees the texts in one and the same order.
  mutable std::mutex mutex;
  std::vector<std::shared_ptr<Subscriber>> subscribers;
};

}  // namespace detail

namespace {

void wake(std::vector<Handler>& handlers) {
  for (auto& h : handlers) std::move(h).wake();
  handlers.clear();
}

}  // namespace

BroadcastSender::BroadcastSender(std::size_t capacity)
    : channel_(std::make_shared<detail::BroadcastChannel>(capacity)) {}

bool BroadcastSender::send(std::string text) const {
  return send(std::make_shared<const std::string>(std::move(text)));
}

bool BroadcastSender::send(SharedText text) const {
  std::vector<Handler> woken;
  std::lock_guard channel_lock(channel_->mutex);
  // Returns false only when the list is empty. Subscribers that have all ended still count, so
  // true can mean nobody received the text.
  if (channel_->subscribers.empty()) return false;
  for (const auto& sub : channel_->subscribers) {
    {
      std::lock_guard lock(sub->mutex);
      if (sub->ended()) continue;
      // Example with capacity 2: two unread texts are queued and a third arrives. The queue is
      // cleared, lagged is set and the waiters are woken, so the reader loses all three texts, not
      // only the oldest.
      if (sub->queue.size() >= sub->capacity) {
        sub->lagged = true;
        sub->queue.clear();
        sub->take_waiters(woken, true);
      } else {
        // Every subscriber holds the same shared text, so nothing is copied per subscriber.
        sub->queue.push_back(text);
        sub->take_waiters(woken, false);
      }
    }
    // Waking happens outside the subscriber's lock, so a woken reader can take that lock at once;
    // the channel lock is still held.
    wake(woken);
  }
  return true;
}

Subscription BroadcastSender::subscribe() const {
  // The new subscriber starts empty and sees only texts sent after it has joined the list.
  auto node = std::make_shared<detail::Subscriber>(channel_->capacity);
  {
    std::lock_guard lock(channel_->mutex);
    channel_->subscribers.push_back(node);
  }
  return Subscription(channel_, std::move(node));
}

std::size_t BroadcastSender::subscriber_count() const {
  std::lock_guard lock(channel_->mutex);
  return channel_->subscribers.size();
}

Subscription::Subscription(std::shared_ptr<detail::BroadcastChannel> channel,
                           std::shared_ptr<detail::Subscriber> node)
    : channel_(std::move(channel)), node_(std::move(node)) {}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    // The current subscription is released first, which removes it from its channel and wakes its
    // waiters, before this one takes over the other's.
    release();
    channel_ = std::move(other.channel_);
    node_ = std::move(other.node_);
  }
  return *this;
}

Subscription::~Subscription() {
  release();
}

void Subscription::release() {
  if (!node_) return;
  // Closing first wakes any waiting recv() or wait_ended(), which then find the subscription
  // closed.
  close();
  {
    std::lock_guard lock(channel_->mutex);
    auto& subs = channel_->subscribers;
    // Removal is by identity: only this subscription's node leaves the list.
    subs.erase(std::remove(subs.begin(), subs.end(), node_), subs.end());
  }
  node_.reset();
  channel_.reset();
}

void Subscription::close() {
  if (!node_) return;
  std::vector<Handler> woken;
  {
    std::lock_guard lock(node_->mutex);
    // A second close() changes nothing further.
    if (!node_->closed) {
      node_->closed = true;
      node_->queue.clear();
    }
    node_->take_waiters(woken, true);
  }
  wake(woken);
}

bool Subscription::lagged() const {
  std::lock_guard lock(node_->mutex);
  return node_->lagged;
}

std::size_t Subscription::pending() const {
  std::lock_guard lock(node_->mutex);
  return node_->queue.size();
}

asio::awaitable<boost::system::result<SharedText, RecvError>> Subscription::recv() {
  // This local copy of node_ keeps the subscriber alive while the coroutine is suspended, even if
  // the Subscription is released or moved in the meantime.
  auto node = node_;
  for (;;) {
    {
      std::lock_guard lock(node->mutex);
      // Closed is checked before lagged, so a lagged subscription that is then closed reports
      // closed. Queued texts are never delivered after either.
      if (node->closed) co_return RecvError::closed;
      if (node->lagged) co_return RecvError::lagged;
      if (!node->queue.empty()) {
        SharedText text = std::move(node->queue.front());
        node->queue.pop_front();
        co_return text;
      }
    }
    // A raw pointer (kept alive by `node`): the initiation must be trivially destructible, as
    // GCC 12 destroys a non-trivial temporary passed into a co_await expression twice.
    co_await asio::async_initiate<const asio::use_awaitable_t<>, void()>(
        [node = node.get()](auto handler) {
          std::unique_lock lock(node->mutex);
          // The state is checked again under the lock. A text or an end that arrived after the
          // check above completes the wait at once instead of being missed.
          if (node->ended() || !node->queue.empty()) {
            lock.unlock();
            asio::post(std::move(handler));
            return;
          }
          // The handler is parked until send or close takes it; after waking, the loop checks
          // again from the top.
          node->text_waiter.emplace(std::move(handler));
        },
        asio::use_awaitable);
  }
}

asio::awaitable<void> Subscription::wait_ended() {
  auto node = node_;
  co_await asio::async_initiate<const asio::use_awaitable_t<>, void()>(
      [node = node.get()](auto handler) {
        std::unique_lock lock(node->mutex);
        // Completes only on lag or close; new texts leave this waiter in place.
        if (node->ended()) {
          lock.unlock();
          asio::post(std::move(handler));
          return;
        }
        node->end_waiter.emplace(std::move(handler));
      },
      asio::use_awaitable);
}

}  // namespace kestrova::server
