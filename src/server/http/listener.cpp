#include "server/http/listener.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>

#include "server/http/task_control.hpp"
#include "util/files.hpp"

namespace kestrova::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::ip::tcp;

namespace {

// Errors of the system category get util::os_error_text for their number; errors of any other
// category keep their own message.
std::string system_text(const boost::system::error_code& ec) {
  if (ec.category() == boost::system::system_category()) return util::os_error_text(ec.value());
  return ec.message();
}

// Asio opens and accepts sockets without close-on-exec, so a program started meanwhile by any
// means would hold the port: the listener is opened here with it, and each connection gets it at
// once.
boost::system::error_code open_close_on_exec(tcp::acceptor& acceptor, const tcp& protocol) {
  // SOCK_CLOEXEC sets the flag in the same call that creates the descriptor, so there is no moment
  // when the descriptor lacks it.
  const int fd = ::socket(protocol.family(), SOCK_STREAM | SOCK_CLOEXEC, protocol.protocol());
  if (fd < 0) return {errno, boost::system::system_category()};
  boost::system::error_code ec;
  acceptor.assign(protocol, fd, ec);
  // When assign fails, the acceptor does not own the descriptor, so it is closed here.
  if (ec) ::close(fd);
  return ec;
}

void set_close_on_exec(tcp::socket& socket) {
  // Adds FD_CLOEXEC to the descriptor's current flags and keeps the others.
  const int fd = socket.native_handle();
  ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

Result<tcp::acceptor> try_bind(asio::any_io_executor executor, std::uint16_t port) {
  tcp::acceptor acceptor(executor);
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
  // Each step runs only when the one before it succeeded, so the failure carries the text of the
  // first error.
  boost::system::error_code ec = open_close_on_exec(acceptor, endpoint.protocol());
  // Reuse lets a restarted server take its port back while old connections linger.
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return fail(system_text(ec));
  return acceptor;
}

// Errors after which the listener still works.
bool is_transient(const boost::system::error_code& ec) {
  // Only errors of the system category can be retried; any other error ends the loop.
  if (ec.category() != boost::system::system_category()) return false;
  switch (ec.value()) {
    case ECONNABORTED:
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
    case EPROTO:
    case EPERM:
    case EINTR:
      return true;
    default:
      return false;
  }
}

// Out of descriptors or memory: retrying at once would spin.
bool needs_pause(const boost::system::error_code& ec) {
  // Called only for transient errors. ECONNABORTED, EPROTO, EPERM and EINTR are retried without
  // waiting.
  return ec.value() == EMFILE || ec.value() == ENFILE || ec.value() == ENOBUFS ||
         ec.value() == ENOMEM;
}

void report(std::string_view what) {
  std::fprintf(stderr, "Server error: %.*s\n", static_cast<int>(what.size()), what.data());
}

struct ReportFailure {
  void operator()(std::exception_ptr error) const {
    // A null exception_ptr means the task ended normally, so nothing is reported.
    if (!error) return;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      report(e.what());
    } catch (...) {
      report("unknown error");
    }
  }
};

// Serves one connection, keeping its handler alive for as long as the connection lasts (beyond the
// server task that accepted it).
asio::awaitable<void> serve_connection(std::shared_ptr<const ConnectionHandler> handler,
                                       beast::tcp_stream stream) {
  // The handler's shared_ptr is a coroutine parameter, so it stays in the frame until serve
  // returns.
  co_await handler->serve(std::move(stream));
}

asio::awaitable<void> accept_loop(std::shared_ptr<detail::ServerTaskControl> control,
                                  std::shared_ptr<const ConnectionHandler> handler,
                                  asio::any_io_executor runtime) {
  // With as_tuple, accept errors come back as values rather than exceptions, so the loop can sort
  // them.
  constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
  for (;;) {
    // A new strand for each attempt: the accepted socket is bound to it, and the connection's task
    // is spawned on the same strand, so that connection's work runs one step at a time.
    const asio::any_io_executor connection_strand = asio::make_strand(runtime);
    auto [ec, socket] = co_await control->acceptor.async_accept(connection_strand, use_tuple);
    // The flag is checked before the error. An accept that completes after abort() drops its
    // socket, which is destroyed when the loop is left, instead of serving it.
    if (control->aborted) break;
    if (ec) {
      // The listener was closed, either by abort() or by the completion handler.
      if (ec == asio::error::operation_aborted) break;
      report(system_text(ec));
      if (!is_transient(ec)) break;
      if (needs_pause(ec)) {
        // Waits 100 ms before the next accept, so an exhausted descriptor table or memory is not
        // polled in a tight loop.
        asio::steady_timer pause(co_await asio::this_coro::executor,
                                 std::chrono::milliseconds(100));
        co_await pause.async_wait(use_tuple);
      }
      continue;
    }
    set_close_on_exec(socket);
    boost::system::error_code ignored;
    // A failure to set no-delay is ignored, and the connection is served anyway.
    socket.set_option(tcp::no_delay(true), ignored);
    beast::tcp_stream stream(std::move(socket));
    asio::co_spawn(connection_strand, serve_connection(handler, std::move(stream)),
                   ReportFailure{});
  }
  boost::system::error_code ignored;
  // Every exit from the loop closes the listener: abort, cancellation or a lasting error.
  control->acceptor.close(ignored);
}

}  // namespace

Result<tcp::acceptor> bind_loopback(asio::any_io_executor executor,
                                    const std::vector<std::uint16_t>& ports) {
  // Ports are tried in the given order and the first that binds wins. An empty list goes straight
  // to port 0.
  for (const std::uint16_t port : ports) {
    auto bound = try_bind(executor, port);
    if (bound) return bound;
  }
  // Port 0 lets the system choose. Only this last attempt's error text reaches the caller.
  auto chosen = try_bind(executor, 0);
  if (!chosen) return fail("Failed to bind to any port: " + chosen.error().text);
  return chosen;
}

ServerTaskHandle spawn_server(tcp::acceptor listener,
                              std::shared_ptr<const ConnectionHandler> handler,
                              asio::any_io_executor runtime) {
  auto control = std::make_shared<detail::ServerTaskControl>(std::move(listener));
  // The loop runs on the listener's own executor, the same one abort() posts its close to.
  const auto executor = control->acceptor.get_executor();
  asio::co_spawn(executor, accept_loop(control, std::move(handler), std::move(runtime)),
                 [control](std::exception_ptr error) {
                   ReportFailure{}(error);
                   boost::system::error_code ignored;
                   control->acceptor.close(ignored);
                   control->finished.set();
                 });
  return ServerTaskHandle(control);
}

}  // namespace kestrova::server
