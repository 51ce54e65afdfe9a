#pragma once
// Runs a coroutine on an executor (a thread pool, an event loop that runs elsewhere) and waits for
// its end; an exception it ends with comes out here.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <utility>

namespace kestrova::test {

template <class Executor, class F>
void run_on(Executor& executor, F f) {
  boost::asio::co_spawn(executor, std::move(f), boost::asio::use_future).get();
}

}  // namespace kestrova::test
