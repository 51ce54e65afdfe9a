#pragma once
// What a ServerTaskHandle controls: the listener of one accept loop and its end.
#include <atomic>

#include <boost/asio/ip/tcp.hpp>

#include "server/http/task.hpp"
#include "util/async/event.hpp"

namespace kestrova::server::detail {

struct ServerTaskControl {
  // `listener` runs on a strand of its own; the accept loop and abort() touch it only there.
  explicit ServerTaskControl(boost::asio::ip::tcp::acceptor listener)
      : acceptor(std::move(listener)) {}

  boost::asio::ip::tcp::acceptor acceptor;
  std::atomic<bool> aborted{false};
  util::AsyncEvent finished;  // set once the accept loop has ended and the listener is closed
};

}  // namespace kestrova::server::detail
