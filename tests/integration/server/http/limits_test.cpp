// The time limits of a connection to the local server: a request head must arrive in time, and a
// kept-alive connection may wait only so long for its next request. The limits are shortened here;
// a WebSocket session and an upload's body are not bound by them.
#include <gtest/gtest.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "integration/server/harness.hpp"
#include "server/http/limits.hpp"
#include "server/http/listener.hpp"
#include "server/routes.hpp"

namespace kestrova::server::testing {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::string_literals;

struct Ending {
  bool closed = false;   // the server closed the connection within 10 s
  std::string received;  // everything it wrote before
};

// Writes `pieces` one after the other with `gap` before each but the first, then, when `trickle` is
// given, one byte of it every 20 ms over and over; reads all the while. Ends when the server
// closes the connection, or after 10 s.
Ending talk(std::uint16_t port, const std::vector<std::string>& pieces,
            std::chrono::milliseconds gap, const std::string& trickle = "") {
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port));
  asio::steady_timer pause(io);
  Ending ending;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        boost::system::error_code ec;
        auto token = asio::redirect_error(asio::use_awaitable, ec);
        for (std::size_t i = 0; i < pieces.size() && !ec && !ending.closed; ++i) {
          if (i > 0) {
            pause.expires_after(gap);
            co_await pause.async_wait(token);
          }
          if (!ec) co_await asio::async_write(socket, asio::buffer(pieces[i]), token);
        }
        for (std::size_t i = 0; !trickle.empty() && !ec && !ending.closed; ++i) {
          pause.expires_after(20ms);
          co_await pause.async_wait(token);
          if (!ec)
            co_await asio::async_write(socket, asio::buffer(&trickle[i % trickle.size()], 1),
                                       token);
        }
      },
      asio::detached);
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        char chunk[4096];
        for (;;) {
          auto [ec, n] = co_await socket.async_read_some(asio::buffer(chunk),
                                                         asio::as_tuple(asio::use_awaitable));
          ending.received.append(chunk, n);
          if (ec) break;
        }
        ending.closed = true;
        pause.cancel();
      },
      asio::detached);
  io.run_for(10s);
  if (!ending.closed) {
    // Let both coroutines end before the socket goes; this close is ours, not the server's.
    boost::system::error_code ignored;
    socket.close(ignored);
    pause.cancel();
    io.restart();
    io.run_for(1s);
    ending.closed = false;
  }
  return ending;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = 0; (p = text.find(what, p)) != std::string::npos; p += what.size()) ++n;
  return n;
}

// The harness's presentation, and beside its own server a second one with shortened limits that
// serves the same session.
class LimitsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(harness_.start(folder_.add_fixture("three-slides.html")), 0); }
  void TearDown() override {
    if (task_) {
      task_->abort();
      asio::co_spawn(harness_.runtime.runtime(), task_->finished(), asio::use_future).get();
    }
  }

  std::uint16_t serve_with(ServerLimits limits) {
    auto listener = bind_loopback(asio::make_strand(harness_.runtime.runtime()), 0);
    EXPECT_TRUE(listener);
    if (!listener) return 0;
    const std::uint16_t port = listener->local_endpoint().port();
    task_.emplace(
        spawn_server(std::move(*listener),
                     build_router(harness_.state, harness_.runtime.blocking(), port, limits),
                     harness_.runtime.runtime()));
    return port;
  }

  static std::string get(std::uint16_t port, const std::string& target, bool close) {
    return "GET " + target + " HTTP/1.1\r\nHost: localhost:" + std::to_string(port) + "\r\n" +
           (close ? "Connection: close\r\n" : "") + "\r\n";
  }

  TempFolder folder_;
  ServerHarness harness_;
  std::optional<ServerTaskHandle> task_;
};

TEST_F(LimitsTest, HeadThatTricklesInIsCutOff) {
  const std::uint16_t port = serve_with({.request_head = 300ms, .keep_alive_idle = 10s});
  const std::string start =
      "GET /audience HTTP/1.1\r\nHost: localhost:" + std::to_string(port) + "\r\n";
  // Bytes keep coming, each well within the idle limit, but the head never ends.
  const Ending slow = talk(port, {start}, 0ms, "X-Slow: 1\r\n");
  EXPECT_TRUE(slow.closed);
  EXPECT_EQ(occurrences(slow.received, "200 OK"), 0u);
  // The same after an answer on a kept-alive connection.
  const Ending second = talk(port, {get(port, "/audience", false), start}, 0ms, "X-Slow: 1\r\n");
  EXPECT_TRUE(second.closed);
  EXPECT_EQ(occurrences(second.received, "HTTP/1.1 200 OK\r\n"), 1u);
}

TEST_F(LimitsTest, IdleConnectionIsClosed) {
  const std::uint16_t port = serve_with({.request_head = 10s, .keep_alive_idle = 300ms});
  const Ending silent = talk(port, {}, 0ms);
  EXPECT_TRUE(silent.closed);
  EXPECT_EQ(silent.received, "");
  // Served, then closed when no further request comes.
  const Ending served = talk(port, {get(port, "/audience", false)}, 0ms);
  EXPECT_TRUE(served.closed);
  EXPECT_EQ(occurrences(served.received, "HTTP/1.1 200 OK\r\n"), 1u);
}

TEST_F(LimitsTest, WaitingForTheNextRequestDoesNotCountAgainstItsHead) {
  const std::uint16_t port = serve_with({.request_head = 300ms, .keep_alive_idle = 10s});
  const Ending both =
      talk(port, {get(port, "/audience", false), get(port, "/slide/0", true)}, 1000ms);
  EXPECT_TRUE(both.closed);
  EXPECT_EQ(occurrences(both.received, "HTTP/1.1 200 OK\r\n"), 2u);
}

TEST_F(LimitsTest, UploadBodyIsNotBoundByTheHeadLimit) {
  const std::uint16_t port = serve_with({.request_head = 300ms, .keep_alive_idle = 300ms});
  const std::string body =
      "--b\r\nContent-Disposition: form-data; name=\"slot\"\r\n\r\nhero\r\n"
      "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n\r\n"
      "\x89PNG\r\n\x1a\n\r\n--b--\r\n"s;
  const std::string head =
      "POST /upload-image HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
      "\r\nConnection: close\r\nContent-Type: multipart/form-data; "
      "boundary=b\r\nContent-Length: " +
      std::to_string(body.size()) + "\r\n\r\n";
  const std::size_t third = body.size() / 3;
  const Ending upload =
      talk(port, {head, body.substr(0, third), body.substr(third, third), body.substr(2 * third)},
           500ms);
  EXPECT_TRUE(upload.closed);
  EXPECT_TRUE(upload.received.starts_with("HTTP/1.1 200 OK\r\n")) << upload.received;
  EXPECT_TRUE(upload.received.ends_with(R"({"path":"/slides/assets/hero.png"})"));
}

TEST_F(LimitsTest, WebSocketSessionIsNotBoundByTheLimits) {
  const std::uint16_t port = serve_with({.request_head = 200ms, .keep_alive_idle = 200ms});
  auto ws = WsClient::connect(port);
  ASSERT_TRUE(ws);
  EXPECT_EQ(ws->next(), R"({"type":"navigate","slide":0})");
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(harness_.call("navigate_slide", R"({"index":2})").ok);
  EXPECT_EQ(ws->next(), R"({"type":"navigate","slide":2})");
  EXPECT_FALSE(ws->wait_closed(0ms));
}

}  // namespace
}  // namespace kestrova::server::testing
