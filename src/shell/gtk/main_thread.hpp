#pragma once
// Crossing into the GTK main thread. Every GTK and WebKit call happens there; other threads hand
// work to it with run_on_main, and coroutines on the runtime await it with on_main, resuming on
// their own executor afterwards.
#include <glib.h>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <functional>
#include <memory>
#include <utility>

namespace kestrova::shell::gtk {

// Marks the calling thread as the GTK main thread (once, before any window exists).
void set_main_thread();
bool on_main_thread();

namespace detail {

template <class F>
struct MainTask {
  F f;
  static gboolean run(gpointer data) {
    static_cast<MainTask*>(data)->f();
    return G_SOURCE_REMOVE;
  }
  static void destroy(gpointer data) { delete static_cast<MainTask*>(data); }
};

void attach_to_main(GSourceFunc run, gpointer data, GDestroyNotify destroy);

}  // namespace detail

// Runs `f` on the main thread: at once when called there, otherwise from the main loop.
// `f` may be move-only.
template <class F>
void run_on_main(F f) {
  if (on_main_thread()) {
    f();
    return;
  }
  auto* task = new detail::MainTask<F>{std::move(f)};
  detail::attach_to_main(&detail::MainTask<F>::run, task, &detail::MainTask<F>::destroy);
}

// A one-shot completion that GTK callbacks may copy around; the first call wins.
template <class T>
using Done = std::function<void(T)>;

// Runs `start(done)` on the main thread and resumes the awaiting coroutine on its own executor
// with the value given to `done`, which the main thread may call later (from a signal handler).
//
// These helpers are plain functions returning the awaitable, and callers keep the operation in a
// named variable before awaiting it: GCC 12 destroys some temporaries of a co_await expression
// twice.
template <class T, class Start>
boost::asio::awaitable<T> on_main_async(Start start) {
  namespace asio = boost::asio;
  return asio::async_initiate<const asio::use_awaitable_t<>&, void(T)>(
      [start = std::move(start)](auto handler) mutable {
        using Handler = decltype(handler);
        struct State {
          explicit State(Handler h)
              : handler(std::move(h)), work(asio::get_associated_executor(handler)) {}
          Handler handler;
          asio::executor_work_guard<asio::associated_executor_t<Handler>> work;
          bool done = false;
        };
        auto state = std::make_shared<State>(std::move(handler));
        run_on_main([start = std::move(start), state]() mutable {
          start(Done<T>([state](T value) {
            if (state->done) return;
            state->done = true;
            auto executor = state->work.get_executor();
            asio::post(executor, [state, value = std::move(value)]() mutable {
              std::move(state->handler)(std::move(value));
              state->work.reset();
            });
          }));
        });
      },
      asio::use_awaitable);
}

// Runs `f` on the main thread and resumes the awaiting coroutine on its own executor with its
// result.
template <class T, class F>
boost::asio::awaitable<T> on_main(F f) {
  return on_main_async<T>([f = std::move(f)](Done<T> done) mutable { done(f()); });
}

}  // namespace kestrova::shell::gtk
