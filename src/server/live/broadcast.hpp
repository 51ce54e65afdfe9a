#pragma once
// The broadcast channel of session messages: one sender side shared by everyone who sends, one
// subscription per WebSocket session. Each subscription receives, in send order, every text sent
// after it subscribed. Sending never waits: each subscriber keeps at most `capacity` texts it has
// not taken yet; a subscriber that would fall further behind is marked lagged, loses its queue and
// receives nothing more (its session is then closed, so the page reconnects and is greeted anew).
// Texts are shared, immutable and never copied per subscriber.
#include <cstddef>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/system/result.hpp>

namespace kestrova::server {

using SharedText = std::shared_ptr<const std::string>;

namespace detail {
struct BroadcastChannel;
struct Subscriber;
}  // namespace detail

enum class RecvError {
  lagged,  // fell more than the capacity behind; nothing more will come
  closed,  // the subscription was closed
};

class Subscription {
 public:
  Subscription(Subscription&&) noexcept = default;
  Subscription& operator=(Subscription&&) noexcept;
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription();

  // The next text in send order, or why there is none. Suspends while the queue is empty.
  boost::asio::awaitable<boost::system::result<SharedText, RecvError>> recv();
  // Completes once the subscription is lagged or closed (at once when it already is).
  boost::asio::awaitable<void> wait_ended();
  bool lagged() const;
  // Texts waiting to be taken.
  std::size_t pending() const;
  // Ends the subscription: waiting and later receives report `closed`, and no text is queued any
  // more. Also done by the destructor.
  void close();

 private:
  friend class BroadcastSender;
  Subscription(std::shared_ptr<detail::BroadcastChannel> channel,
               std::shared_ptr<detail::Subscriber> node);
  void release();

  std::shared_ptr<detail::BroadcastChannel> channel_;
  std::shared_ptr<detail::Subscriber> node_;
};

class BroadcastSender {
 public:
  static constexpr std::size_t default_capacity = 256;

  // A new channel with no subscriber.
  explicit BroadcastSender(std::size_t capacity = default_capacity);

  // Queues the text for every current subscriber. False when there is none (the text is dropped);
  // every caller in this system ignores that. Never waits.
  bool send(SharedText text) const;
  bool send(std::string text) const;

  Subscription subscribe() const;
  std::size_t subscriber_count() const;

 private:
  std::shared_ptr<detail::BroadcastChannel> channel_;
};

}  // namespace kestrova::server
