// Which pages may use the local server, over real loopback sockets: the application's own pages and
// the server's own origin (the port it is bound to) read, upload and connect; a page of any other
// origin, another local port included, reads without the cross-origin header, and its uploads and
// WebSocket upgrades are refused before anything is written.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/field.hpp>

#include <filesystem>
#include <optional>
#include <string>

#include "integration/server/harness.hpp"

namespace kestrova::server::testing {
namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
namespace fs = std::filesystem;

std::string with_origin(const std::optional<std::string>& origin) {
  return origin ? "Origin: " + *origin + "\r\n" : std::string();
}

std::string upload_request(std::uint16_t port, const std::string& slot,
                           const std::optional<std::string>& origin) {
  const std::string body =
      "--b0undary\r\nContent-Disposition: form-data; name=\"slot\"\r\n\r\n" + slot +
      "\r\n--b0undary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n"
      "Content-Type: image/png\r\n\r\n\x89PNG bytes\r\n--b0undary--\r\n";
  return "POST /upload-image HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
         "\r\nContent-Type: multipart/form-data; boundary=b0undary\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n" + with_origin(origin) + "\r\n" + body;
}

std::string upgrade_request(std::uint16_t port, const std::optional<std::string>& origin) {
  return "GET /ws HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nConnection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n" +
         with_origin(origin) + "\r\n";
}

class OriginTest : public ::testing::Test {
 protected:
  void SetUp() override { deck_ = folder_.add_fixture("three-slides.html"); }

  // Checks every origin of the table against the server on `port`, which was asked for `wanted`.
  void check_origins(std::uint16_t port, std::uint16_t other) {
    const std::string own = std::to_string(port);
    const std::string elsewhere = std::to_string(other);
    const struct {
      std::optional<std::string> origin;
      bool admitted;
    } cases[] = {
        {"http://localhost:" + own, true},
        {"http://127.0.0.1:" + own, true},
        {"kestrova://localhost", true},
        {std::nullopt, true},  // not a browser: treated as before
        {"http://localhost:" + elsewhere, false},
        {"http://127.0.0.1:" + elsewhere, false},
        {"http://localhost:8000", false},
        {"http://localhost", false},
        {"http://localhost:" + own + "0", false},
        {"http://localhost:" + own + "/", false},
        {"https://localhost:" + own, false},
        {"http://[::1]:" + own, false},
        {"null", false},
        {"https://example.com", false},
    };
    int n = 0;
    for (const auto& c : cases) {
      const std::string what = c.origin.value_or("(no Origin)");
      const std::string slot = "slot" + std::to_string(n++);
      const fs::path written = folder_.path() / "assets" / (slot + ".png");

      std::vector<std::pair<std::string, std::string>> headers;
      if (c.origin) headers.emplace_back("Origin", *c.origin);
      const Reply read = request(port, http::verb::get, "/slide/0", headers);
      EXPECT_EQ(read.status, 200u) << what;
      EXPECT_EQ(read.headers.count(http::field::access_control_allow_origin),
                c.admitted && c.origin ? 1u : 0u)
          << what;

      const Reply upload = raw_request(port, upload_request(port, slot, c.origin));
      EXPECT_EQ(upload.status, c.admitted ? 200u : 403u) << what;
      EXPECT_EQ(fs::exists(written), c.admitted) << what;
      if (!c.admitted) {
        EXPECT_EQ(upload.body, "Origin not allowed") << what;
      }

      const Reply upgrade = raw_request(port, upgrade_request(port, c.origin));
      EXPECT_EQ(upgrade.status, c.admitted ? 101u : 403u) << what;
      if (!c.admitted) {
        EXPECT_EQ(upgrade.body, "Origin not allowed") << what;
      }
    }
  }

  TempFolder folder_;
  std::string deck_;
  ServerHarness harness_;
};

TEST_F(OriginTest, OwnPagesAndTheBoundPortOnly) {
  const std::uint16_t port = harness_.start(deck_);
  ASSERT_NE(port, 0);
  check_origins(port, free_port());
}

TEST_F(OriginTest, AfterAFallbackTheOwnOriginIsTheBoundPort) {
  // The wanted port is held by another program: the server binds another one, and a page on the
  // wanted port is no longer its own.
  asio::io_context io;
  asio::ip::tcp::acceptor taken(io, {asio::ip::make_address("127.0.0.1"), 0});
  const std::uint16_t wanted = taken.local_endpoint().port();
  const std::uint16_t port = harness_.start(deck_, wanted);
  ASSERT_NE(port, 0);
  ASSERT_NE(port, wanted);
  check_origins(port, wanted);
}

}  // namespace
}  // namespace kestrova::server::testing
