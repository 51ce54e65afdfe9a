#pragma once
// A suspended coroutine parked by one of the coroutine synchronisation types (the async mutex, the
// one-shot event, the broadcast subscription), with the executor it resumes on.
#include <utility>

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/post.hpp>

namespace kestrova::util::detail {

class Waiter {
 public:
  template <class Handler>
  explicit Waiter(Handler&& handler)
      : executor_(boost::asio::get_associated_executor(handler)),
        handler_(std::forward<Handler>(handler)) {}

  // Resumes the coroutine on its own executor, never inline.
  void wake() && {
    boost::asio::post(executor_, [h = std::move(handler_)]() mutable { std::move(h)(); });
  }

 private:
  boost::asio::any_io_executor executor_;
  boost::asio::any_completion_handler<void()> handler_;
};

}  // namespace kestrova::util::detail
