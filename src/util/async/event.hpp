#pragma once
// A one-shot event for coroutines: `wait()` suspends until `set()` has been called (at once when it
// already was). Every method may be called from any thread.
#include <mutex>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "util/async/waiter.hpp"

namespace kestrova::util {

class AsyncEvent {
 public:
  AsyncEvent() = default;
  AsyncEvent(const AsyncEvent&) = delete;
  AsyncEvent& operator=(const AsyncEvent&) = delete;

  void set();
  bool is_set() const;
  boost::asio::awaitable<void> wait();

 private:
  mutable std::mutex mutex_;
  bool set_ = false;
  std::vector<detail::Waiter> waiters_;
};

}  // namespace kestrova::util
