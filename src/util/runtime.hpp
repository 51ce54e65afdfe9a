#pragma once
// The application's threads besides the GTK main thread: the command thread (synchronous commands,
// one at a time in arrival order), the asynchronous runtime (async commands, the local server and
// its sessions) and a pool for blocking file work.
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>

namespace kestrova::util {

class Runtime {
 public:
  explicit Runtime(unsigned runtime_threads = 2, unsigned blocking_threads = 4);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  boost::asio::io_context::executor_type runtime() { return io_.get_executor(); }
  boost::asio::thread_pool::executor_type commands() { return commands_.get_executor(); }
  boost::asio::thread_pool::executor_type blocking() { return blocking_.get_executor(); }
  boost::asio::io_context& io() { return io_; }

  // Stops every thread and waits for them; pending work is dropped.
  void stop();

 private:
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_;
  std::vector<std::thread> threads_;
  boost::asio::thread_pool commands_;
  boost::asio::thread_pool blocking_;
  bool stopped_ = false;
};

}  // namespace kestrova::util
