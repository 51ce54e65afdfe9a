#pragma once
// The handle of a running server task (the accept loop of one start of a presentation). Aborting
// closes the listener; connections it already accepted keep running in their own tasks.
#include <memory>

#include <boost/asio/awaitable.hpp>

namespace kestrova::server {

namespace detail {
struct ServerTaskControl;
}

class ServerTaskHandle {
 public:
  explicit ServerTaskHandle(std::shared_ptr<detail::ServerTaskControl> control)
      : control_(std::move(control)) {}

  // Asks the task to stop accepting and close its listener. Returns at once; any thread.
  void abort() const;
  // Completes once the accept loop has ended and its listener is closed.
  boost::asio::awaitable<void> finished() const;

 private:
  std::shared_ptr<detail::ServerTaskControl> control_;
};

}  // namespace kestrova::server
