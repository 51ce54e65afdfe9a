// Another program holds 127.0.0.1:9527, so the presentation falls back to a port the system
// chooses. The audience window still shows the deck being presented after every later start:
// Back and another deck keep to the port bound last, and when that port is taken as well the
// window is moved to the new one. (Run it in a network namespace of its own: it takes port 9527.)
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value_to.hpp>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "command_table_fixture.hpp"
#include "harness.hpp"

namespace kestrova::shell::testing {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
namespace json = boost::json;
using asio::ip::tcp;

// A listener of "another program" on the loopback port, or nothing when the port is taken.
std::optional<tcp::acceptor> hold(asio::io_context& io, std::uint16_t port) {
  tcp::acceptor acceptor(io);
  boost::system::error_code ec;
  acceptor.open(tcp::v4(), ec);
  // As the server binds it: free unless something listens there (old connections may linger).
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind({asio::ip::make_address_v4("127.0.0.1"), port}, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return std::nullopt;
  return acceptor;
}

class AudiencePortTest : public CommandTableFixture {
 protected:
  void SetUp() override {
    CommandTableFixture::SetUp();
    if (HasFatalFailure()) return;
    held_ = hold(io_, 9527);
    if (!held_) GTEST_SKIP() << "port 9527 is taken on this machine";
    for (const char* name : {"A", "B"}) {
      std::ofstream(folder_ / (std::string(name) + ".html"), std::ios::binary) << fixture_deck_with(
          "audience-active.html", "<div id=\"which\">" + std::string(name) + "</div>\n");
    }
  }

  // As the presenter view starts a deck: without a port.
  std::uint16_t start(const char* deck) {
    const ipc::Outcome started =
        call("start_presentation",
             json::serialize(json::object{{"filePath", (folder_ / deck).string()}}));
    EXPECT_TRUE(started) << (started ? "" : started.error().text);
    if (!started) return 0;
    return json::value_to<std::uint16_t>(started->as_object().at("port"));
  }

  // The audience window shows the deck `name` on the port's wrapper page and follows the session.
  void expect_shown(const std::string& name, std::uint16_t port, int slide) {
    const std::string wrapper = "http://localhost:" + std::to_string(port) + "/audience";
    // Loaded there, so that the scripts below run in that page rather than in one going away.
    const bool moved = run_until([&] {
      const char* uri = webkit_web_view_get_uri(audience_view());
      return uri != nullptr && wrapper == uri && !webkit_web_view_is_loading(audience_view());
    });
    EXPECT_TRUE(moved) << "the window shows " << webkit_web_view_get_uri(audience_view())
                       << " instead of " << wrapper;
    const std::string which =
        "return document.getElementById('s')?.contentDocument?.getElementById('which')"
        "?.textContent ?? null;";
    const std::string quoted = "\"" + name + "\"";
    EXPECT_EQ(wait_for_answer(audience_view(), which, quoted), quoted);
    ASSERT_TRUE(call("navigate_slide", R"({"index":)" + std::to_string(slide) + "}"));
    const std::string active =
        "const d = document.getElementById('s')?.contentDocument; if (!d) return -1;"
        "return [...d.querySelectorAll('.slide')].findIndex((s) => "
        "s.classList.contains('active'));";
    EXPECT_EQ(wait_for_answer(audience_view(), active, std::to_string(slide)),
              std::to_string(slide));
  }

  asio::io_context io_;
  std::optional<tcp::acceptor> held_;
};

TEST_F(AudiencePortTest, TheAudienceFollowsEveryStartAfterAFallback) {
  const std::uint16_t first = start("A.html");
  ASSERT_NE(first, 0);
  ASSERT_NE(first, 9527);
  ASSERT_TRUE(call("open_audience_window", R"({"port":)" + std::to_string(first) + "}"));
  ASSERT_NE(audience_view(), nullptr);
  expect_shown("A", first, 2);

  // Back, then another deck: the port bound last again, where the page reloads onto it.
  ASSERT_TRUE(call("stop_presentation"));
  EXPECT_EQ(start("B.html"), first);
  expect_shown("B", first, 1);

  // Back, and the port is taken meanwhile: the next deck gets a new one and the window goes there.
  ASSERT_TRUE(call("stop_presentation"));
  const std::optional<tcp::acceptor> thief = hold(io_, first);
  ASSERT_TRUE(thief);
  const std::uint16_t second = start("A.html");
  EXPECT_NE(second, first);
  EXPECT_NE(second, 9527);
  expect_shown("A", second, 3);
}

}  // namespace
}  // namespace kestrova::shell::testing
