#pragma once
// The listener of the local server and its accept loop (the server task).
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "server/http/task.hpp"
#include "util/result.hpp"

namespace kestrova::server {

// What serves the connections the listener accepts, each until it closes.
class ConnectionHandler {
 public:
  virtual ~ConnectionHandler() = default;
  virtual boost::asio::awaitable<void> serve(boost::beast::tcp_stream stream) const = 0;
};

// A listener on 127.0.0.1 on the first of `ports` that can be bound or, when none can, on a port
// the system chooses. Fails with "Failed to bind to any port: " and the system's text of that last
// attempt. The listener's executor is `executor` (give it a strand of its own).
Result<boost::asio::ip::tcp::acceptor> bind_loopback(boost::asio::any_io_executor executor,
                                                     const std::vector<std::uint16_t>& ports);
inline Result<boost::asio::ip::tcp::acceptor> bind_loopback(boost::asio::any_io_executor executor,
                                                            std::uint16_t port) {
  return bind_loopback(std::move(executor), std::vector<std::uint16_t>{port});
}

// Starts accepting on the listener: each connection gets a strand of `runtime` and a task of its
// own served by the handler, which the connection keeps alive for as long as it lasts. Accepting
// goes on until the handle aborts it; a transient accept error (too many open files, an aborted
// connection) is logged and accepting continues.
ServerTaskHandle spawn_server(boost::asio::ip::tcp::acceptor listener,
                              std::shared_ptr<const ConnectionHandler> handler,
                              boost::asio::any_io_executor runtime);

}  // namespace kestrova::server
