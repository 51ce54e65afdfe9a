/*
 * Lets any thread stop a server task. abort() raises the flag and closes the listener on its
 * strand; finished() waits for the loop to end.
 */
#include "server/http/task.hpp"

#include <boost/asio/post.hpp>

#include "server/http/task_control.hpp"

namespace kestrova::server {

void ServerTaskHandle::abort() const {
  // The flag is raised before the close, so the accept that the close wakes sees it and ends the
  // loop.
  control_->aborted = true;
  boost::asio::post(control_->acceptor.get_executor(), [control = control_] {
    boost::system::error_code ignored;
    control->acceptor.close(ignored);
  });
}

boost::asio::awaitable<void> ServerTaskHandle::finished() const {
  co_await control_->finished.wait();
}

}  // namespace kestrova::server
