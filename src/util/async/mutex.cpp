#include "util/async/mutex.hpp"

#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace kestrova::util::detail {

namespace asio = boost::asio;

asio::awaitable<void> FifoLock::acquire() {
  {
    std::lock_guard lock(mutex_);
    if (!held_ && waiters_.empty()) {
      held_ = true;
      co_return;
    }
  }
  co_await asio::async_initiate<const asio::use_awaitable_t<>, void()>(
      [this](auto handler) {
        std::unique_lock lock(mutex_);
        if (!held_) {
          // Freed between the first look and now, with nobody waiting: take it.
          held_ = true;
          lock.unlock();
          asio::post(std::move(handler));
          return;
        }
        waiters_.emplace_back(std::move(handler));
      },
      asio::use_awaitable);
}

void FifoLock::release() {
  std::unique_lock lock(mutex_);
  if (waiters_.empty()) {
    held_ = false;
    return;
  }
  // The lock passes directly to the next waiter; it stays held.
  Waiter next = std::move(waiters_.front());
  waiters_.pop_front();
  lock.unlock();
  std::move(next).wake();
}

}  // namespace kestrova::util::detail
