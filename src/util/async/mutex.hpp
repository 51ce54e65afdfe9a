#pragma once
// An asynchronous mutex for coroutines: a task that finds it held is suspended, not blocked, and
// the waiting tasks get it one at a time in the order in which they asked. The value it guards is
// reached only through the guard that `lock()` gives.
//
//   auto inner = co_await state.inner.lock();
//   inner->current_slide = 3;
//   // released when `inner` goes out of scope (or by inner.unlock())
#include <deque>
#include <mutex>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "util/async/waiter.hpp"

namespace kestrova::util {

namespace detail {

// The lock itself, without a value: hand-over in arrival order.
class FifoLock {
 public:
  FifoLock() = default;
  FifoLock(const FifoLock&) = delete;
  FifoLock& operator=(const FifoLock&) = delete;

  // Completes once the caller holds the lock. Never completes inline while another task holds it.
  boost::asio::awaitable<void> acquire();
  // Gives the lock to the longest-waiting task, or frees it when none waits.
  void release();

 private:
  std::mutex mutex_;
  bool held_ = false;
  std::deque<Waiter> waiters_;
};

}  // namespace detail

template <class T>
class AsyncMutex {
 public:
  // Access to the guarded value while the lock is held. Move-only; releases on destruction.
  class Guard {
   public:
    Guard(Guard&& other) noexcept : owner_(std::exchange(other.owner_, nullptr)) {}
    Guard& operator=(Guard&& other) noexcept {
      if (this != &other) {
        unlock();
        owner_ = std::exchange(other.owner_, nullptr);
      }
      return *this;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { unlock(); }

    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

    // Releases early; the guard gives no access afterwards.
    void unlock() {
      if (owner_ != nullptr) std::exchange(owner_, nullptr)->lock_.release();
    }

   private:
    friend class AsyncMutex;
    explicit Guard(AsyncMutex* owner) : owner_(owner) {}
    AsyncMutex* owner_;
  };

  AsyncMutex() = default;
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;

  boost::asio::awaitable<Guard> lock() {
    co_await lock_.acquire();
    co_return Guard(this);
  }

 private:
  detail::FifoLock lock_;
  T value_{};
};

}  // namespace kestrova::util
