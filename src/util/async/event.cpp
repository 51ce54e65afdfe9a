/*
 * Wakes suspended waiters once: set swaps the waiter list out under the lock and wakes each waiter
 * after releasing it, and a second set does nothing.
 */
#include "util/async/event.hpp"

#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace kestrova::util {

namespace asio = boost::asio;

void AsyncEvent::set() {
  std::vector<detail::Waiter> woken;
  {
    std::lock_guard lock(mutex_);
    if (set_) return;
    set_ = true;
    woken.swap(waiters_);
  }
  for (auto& waiter : woken) std::move(waiter).wake();
}

bool AsyncEvent::is_set() const {
  std::lock_guard lock(mutex_);
  return set_;
}

asio::awaitable<void> AsyncEvent::wait() {
  if (is_set()) co_return;
  // set may run between is_set and here, so the flag is checked again under the lock; when it is
  // already set, the handler is posted rather than called inline.
  co_await asio::async_initiate<const asio::use_awaitable_t<>, void()>(
      [this](auto handler) {
        std::unique_lock lock(mutex_);
        if (set_) {
          lock.unlock();
          asio::post(std::move(handler));
          return;
        }
        waiters_.emplace_back(std::move(handler));
      },
      asio::use_awaitable);
}

}  // namespace kestrova::util
