#pragma once
// Running blocking work (file system, parsing) on the blocking pool from a coroutine: the caller
// is suspended meanwhile and resumes on its own executor. An exception thrown by the work (a bug)
// is rethrown in the caller.
//
// Deliberately not a coroutine itself: GCC 12 mishandles a coroutine parameter moved into a lambda
// capture (it destroys it twice).
#include <exception>
#include <type_traits>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace kestrova::util {

namespace detail {

// Runs `job` on `pool`, then completes `handler` on its own executor with (error) or
// (error, result).
template <class R, class Handler, class F>
void post_blocking(const boost::asio::any_io_executor& pool, Handler handler, F job) {
  boost::asio::any_io_executor home = boost::asio::get_associated_executor(handler);
  boost::asio::post(
      pool, [handler = std::move(handler), job = std::move(job), home = std::move(home)]() mutable {
        std::exception_ptr error;
        if constexpr (std::is_void_v<R>) {
          try {
            job();
          } catch (...) {
            error = std::current_exception();
          }
          boost::asio::post(
              home, [handler = std::move(handler), error]() mutable { std::move(handler)(error); });
        } else {
          R result{};
          try {
            result = job();
          } catch (...) {
            error = std::current_exception();
          }
          boost::asio::post(
              home, [handler = std::move(handler), error, result = std::move(result)]() mutable {
                std::move(handler)(error, std::move(result));
              });
        }
      });
}

template <class R>
struct BlockingSignature {
  using type = void(std::exception_ptr, R);
};
template <>
struct BlockingSignature<void> {
  using type = void(std::exception_ptr);
};

}  // namespace detail

// R must be default-constructible (or void).
template <class F>
boost::asio::awaitable<std::invoke_result_t<F&>> run_blocking(boost::asio::any_io_executor pool,
                                                              F work) {
  using R = std::invoke_result_t<F&>;
  return boost::asio::async_initiate<const boost::asio::use_awaitable_t<>,
                                     typename detail::BlockingSignature<R>::type>(
      [pool](auto handler, F job) {
        detail::post_blocking<R>(pool, std::move(handler), std::move(job));
      },
      boost::asio::use_awaitable, std::move(work));
}

}  // namespace kestrova::util
