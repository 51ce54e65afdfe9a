// The frames on the wire of a session: every session message is exactly one WebSocket text frame,
// whatever its size. Read here with a raw frame reader, since a WebSocket client would join the
// pieces of a fragmented message without saying so.
#include <gtest/gtest.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>
#include <boost/json/object.hpp>

#include <cstdint>
#include <future>
#include <optional>
#include <string>

#include "integration/server/harness.hpp"
#include "util/json.hpp"

namespace kestrova::server::testing {
namespace {

namespace asio = boost::asio;
namespace json = boost::json;
using asio::ip::tcp;

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

struct Frame {
  bool fin = false;
  unsigned opcode = 0;
  bool masked = false;
  std::string payload;
};

// A page that speaks the upgrade by hand and then reads frame headers and payloads as they come.
class RawPage {
 public:
  // Nothing when the server did not answer the upgrade with 101.
  static std::unique_ptr<RawPage> connect(std::uint16_t port) {
    std::unique_ptr<RawPage> page(new RawPage());
    const std::string request = "GET /ws HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
                                "\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                                "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                "Sec-WebSocket-Version: 13\r\n\r\n";
    auto upgraded = page->run([&, p = page.get()]() -> asio::awaitable<bool> {
      if (auto [ec] = co_await p->socket_.async_connect(
              {asio::ip::make_address_v4("127.0.0.1"), port}, use_tuple);
          ec) {
        co_return false;
      }
      if (auto [ec, n] = co_await asio::async_write(p->socket_, asio::buffer(request), use_tuple);
          ec) {
        co_return false;
      }
      auto [ec, n] = co_await asio::async_read_until(p->socket_, asio::dynamic_buffer(p->pending_),
                                                     "\r\n\r\n", use_tuple);
      if (ec) co_return false;
      const bool switched = p->pending_.starts_with("HTTP/1.1 101 ");
      p->pending_.erase(0, n);  // bytes after the answer's head already belong to frames
      co_return switched;
    });
    if (!upgraded.value_or(false)) return nullptr;
    return page;
  }

  // The next frame; nothing when none came within the deadline.
  std::optional<Frame> next() {
    return run([this]() -> asio::awaitable<Frame> {
      Frame frame;
      if (!co_await fill(2)) co_return frame;
      const auto b0 = static_cast<unsigned char>(pending_[0]);
      const auto b1 = static_cast<unsigned char>(pending_[1]);
      frame.fin = (b0 & 0x80) != 0;
      frame.opcode = b0 & 0x0f;
      frame.masked = (b1 & 0x80) != 0;
      std::uint64_t length = b1 & 0x7f;
      std::size_t head = 2;
      const std::size_t extra = length == 126 ? 2 : length == 127 ? 8 : 0;
      if (extra > 0) {
        if (!co_await fill(head + extra)) co_return frame;
        length = 0;
        for (std::size_t i = 0; i < extra; ++i) {
          length = (length << 8) | static_cast<unsigned char>(pending_[head + i]);
        }
        head += extra;
      }
      if (frame.masked) head += 4;
      if (!co_await fill(head + length)) co_return frame;
      frame.payload = pending_.substr(head, length);
      pending_.erase(0, head + length);
      co_return frame;
    });
  }

 private:
  RawPage() = default;

  // Reads until at least `size` bytes are pending.
  asio::awaitable<bool> fill(std::size_t size) {
    while (pending_.size() < size) {
      char chunk[65536];
      auto [ec, n] = co_await socket_.async_read_some(asio::buffer(chunk), use_tuple);
      if (ec) co_return false;
      pending_.append(chunk, n);
    }
    co_return true;
  }

  template <class Coroutine>
  auto run(Coroutine coroutine) -> std::optional<typename decltype(coroutine())::value_type> {
    io_.restart();
    auto result = asio::co_spawn(io_, std::move(coroutine), asio::use_future);
    io_.run_for(10s);
    if (result.wait_for(0s) != std::future_status::ready) return std::nullopt;
    return result.get();
  }

  asio::io_context io_;
  tcp::socket socket_{io_};
  std::string pending_;
};

// {"type":"draw","action":"pad","pad":"ppp..."} of exactly `size` bytes.
std::string draw_of_size(std::size_t size) {
  const std::string head = R"({"type":"draw","action":"pad","pad":")";
  const std::string tail = "\"}";
  return head + std::string(size - head.size() - tail.size(), 'p') + tail;
}

class FramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = harness_.start(folder_.add_fixture("three-slides.html"));
    ASSERT_NE(port_, 0);
  }

  TempFolder folder_;
  ServerHarness harness_;
  std::uint16_t port_ = 0;
};

TEST_F(FramesTest, EverySessionMessageIsOneTextFrame) {
  auto page = RawPage::connect(port_);
  ASSERT_TRUE(page);
  auto greeting = page->next();
  ASSERT_TRUE(greeting);
  EXPECT_TRUE(greeting->fin);
  EXPECT_EQ(greeting->opcode, 1u);
  EXPECT_EQ(greeting->payload, R"({"type":"navigate","slide":0})");

  // Around the sizes where a writer might split: its buffer (4 KiB), and the 16- and 64-bit
  // length forms of a frame header.
  for (std::size_t size : {125u, 126u, 4096u, 4097u, 10000u, 65535u, 65536u, 1u << 20}) {
    SCOPED_TRACE(size);
    const std::string msg = draw_of_size(size);
    ASSERT_TRUE(harness_.call("broadcast_draw", util::to_json(json::object{{"msg", msg}})).ok);
    auto frame = page->next();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->fin) << "the message was split into several frames";
    EXPECT_EQ(frame->opcode, 1u);
    EXPECT_FALSE(frame->masked);
    EXPECT_EQ(frame->payload.size(), size);
    EXPECT_TRUE(frame->payload == msg);
    if (!frame->fin) break;  // the rest of the stream is continuation frames
  }
}

}  // namespace
}  // namespace kestrova::server::testing
