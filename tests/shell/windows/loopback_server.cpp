/*
 * Serves fixed pages over HTTP on a loopback port the OS picks. One coroutine accepts connections
 * and starts a serving coroutine for each, all on an io_context that runs on the server's own
 * thread. Each request's full target is recorded under the mutex before the path is looked up;
 * then the response is written and the callback runs. The destructor stops the context and joins
 * the thread.
 */
#include "loopback_server.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

namespace kestrova::shell::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

LoopbackServer::LoopbackServer(std::map<std::string, std::string> pages,
                               std::function<void()> on_request)
    : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)),
      pages_(std::move(pages)),
      on_request_(std::move(on_request)) {
  // Binding to port 0 lets the OS pick a free port, so it is read back here for url().
  port_ = acceptor_.local_endpoint().port();
  auto serve = [this](tcp::socket socket) -> asio::awaitable<void> {
    beast::flat_buffer buffer;
    for (;;) {
      http::request<http::string_body> request;
      co_await http::async_read(socket, buffer, request, asio::use_awaitable);
      const std::string target(request.target());
      {
        std::lock_guard lock(mutex_);
        targets_.push_back(target);
      }
      // The query is stripped only for lookup: "/report?seen=x" is recorded in full but answered
      // 404 unless "/report" is a page.
      const std::string path = target.substr(0, target.find('?'));
      http::response<http::string_body> response;
      response.version(request.version());
      response.keep_alive(request.keep_alive());
      if (auto it = pages_.find(path); it != pages_.end()) {
        response.result(http::status::ok);
        response.set(http::field::content_type, "text/html; charset=utf-8");
        response.body() = it->second;
      } else {
        response.result(http::status::not_found);
        response.set(http::field::content_type, "text/plain");
        response.body() = "not found";
      }
      response.prepare_payload();
      co_await http::async_write(socket, response, asio::use_awaitable);
      // Runs only after the response has been written, so a woken test already sees this target
      // recorded.
      if (on_request_) on_request_();
      // The buffer is reused across the keep-alive loop because it may already hold bytes of the
      // next request.
      if (!response.keep_alive()) co_return;
    }
  };
  asio::co_spawn(
      io_,
      [this, serve]() -> asio::awaitable<void> {
        for (;;) {
          tcp::socket socket = co_await acceptor_.async_accept(asio::use_awaitable);
          asio::co_spawn(acceptor_.get_executor(), serve(std::move(socket)), asio::detached);
        }
      },
      asio::detached);
  thread_ = std::thread([this] { io_.run(); });
}

LoopbackServer::~LoopbackServer() {
  // stop() makes run() return despite the pending accept, so join() can finish.
  io_.stop();
  thread_.join();
}

std::string LoopbackServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> LoopbackServer::targets() const {
  // Returns a copy under the lock because the server thread appends concurrently.
  std::lock_guard lock(mutex_);
  return targets_;
}

}  // namespace kestrova::shell::testing
