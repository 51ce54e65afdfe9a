/*
 * Runs the io_context on its own threads beside two thread pools, the command pool having a single
 * thread; stop() ends all three, and the destructor calls it.
 */
#include "util/runtime.hpp"

#include <cstdio>
#include <exception>

namespace kestrova::util {

Runtime::Runtime(unsigned runtime_threads, unsigned blocking_threads)
    : guard_(io_.get_executor()), commands_(1), blocking_(blocking_threads) {
  for (unsigned i = 0; i < runtime_threads; ++i) {
    threads_.emplace_back([this] {
      for (;;) {
        // A handler's exception is logged and run() entered again, so the thread keeps serving
        // until run() returns normally.
        try {
          io_.run();
          return;
        } catch (const std::exception& e) {
          std::fprintf(stderr, "runtime task failed: %s\n", e.what());
        }
      }
    });
  }
}

Runtime::~Runtime() {
  stop();
}

void Runtime::stop() {
  if (stopped_) return;
  stopped_ = true;
  guard_.reset();
  io_.stop();
  for (auto& t : threads_) t.join();
  commands_.stop();
  commands_.join();
  blocking_.stop();
  blocking_.join();
}

}  // namespace kestrova::util
