// The audience window as the shell shows it: one window labelled "audience" on the local server's
// wrapper page, with the deck page following the session inside it and no way to the commands.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value_to.hpp>

#include <memory>
#include <string>

#include "command_table_fixture.hpp"
#include "harness.hpp"

namespace kestrova::shell::testing {
namespace {

namespace asio = boost::asio;
namespace json = boost::json;

// A port with nothing listening on it (taken by the system, then let go).
std::uint16_t unused_port() {
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address_v4("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();
}

class AudienceWindowTest : public CommandTableFixture {
 protected:
  std::uint16_t start_deck() {
    const std::string args = json::serialize(json::object{
        {"filePath", std::string(KESTROVA_FIXTURES) + "/decks/audience-active.html"}, {"port", 0}});
    const ipc::Outcome started = call("start_presentation", args);
    EXPECT_TRUE(started) << (started ? "" : started.error().text);
    if (!started) return 0;
    return json::value_to<std::uint16_t>(started->as_object().at("port"));
  }

  // Runs the script in the view until it answers `expected` (JSON text); the last answer.
  std::string wait_script(WebKitWebView* view, const std::string& body,
                          const std::string& expected) {
    return wait_for_answer(view, body, expected);
  }
};

TEST_F(AudienceWindowTest, OpensTheWrapperPageWithTheLiveDeckAndNoBridge) {
  const std::uint16_t port = start_deck();
  ASSERT_NE(port, 0);
  const ipc::Outcome opened =
      call("open_audience_window", R"({"port":)" + std::to_string(port) + "}");
  ASSERT_TRUE(opened) << opened.error().text;
  EXPECT_TRUE(opened->is_null());

  GtkWindow* window = harness_->shell().window("audience");
  ASSERT_NE(window, nullptr);
  EXPECT_STREQ(gtk_window_get_title(window), "Kestrova \xE2\x80\x94 Audience");
  WebKitWebView* view = audience_view();
  ASSERT_NE(view, nullptr);
  const std::string address = "http://localhost:" + std::to_string(port) + "/audience";
  // The window may have finished loading before this turn of the main loop.
  if (webkit_web_view_is_loading(view) || webkit_web_view_get_uri(view) == nullptr ||
      address != webkit_web_view_get_uri(view)) {
    ASSERT_TRUE(wait_loaded(view, address));
  }
  EXPECT_EQ(std::string(webkit_web_view_get_uri(view)), address);
  EXPECT_EQ(wait_script(view, "return [innerWidth, innerHeight];", "[1920,1080]"), "[1920,1080]");

  // The deck page in the frame: a 1920 x 1080 viewport at scale 1, following the session.
  const std::string frame_state =
      "const f = document.getElementById('s'); const w = f.contentWindow;"
      "return [w.innerWidth, w.innerHeight, f.style.transform,"
      " w.document.querySelectorAll('.slide').length];";
  EXPECT_EQ(wait_script(view, frame_state, R"x([1920,1080,"translate(-50%, -50%) scale(1)",4])x"),
            R"x([1920,1080,"translate(-50%, -50%) scale(1)",4])x");
  ASSERT_TRUE(call("navigate_slide", R"({"index":2})"));
  const std::string active =
      "return [...document.getElementById('s').contentDocument.querySelectorAll('.slide')]"
      ".findIndex((s) => s.classList.contains('active'));";
  EXPECT_EQ(wait_script(view, active, "2"), "2");
  // The deck page reported its slides over its session.
  bool counted = run_until([&] {
    const ipc::Outcome state = call("get_presentation_state");
    return state && json::serialize(*state) == R"({"current_slide":2,"slide_count":4})";
  });
  EXPECT_TRUE(counted);

  // Neither the wrapper page nor the deck page has a way to the dispatcher.
  const std::string reach =
      "const out = [];"
      "for (const w of [window, document.getElementById('s').contentWindow]) {"
      "  try { await w.__KESTROVA_BRIDGE__.invoke('secret', {}); out.push('bridge'); }"
      "  catch (e) { out.push(e.name); }"
      "  try { w.webkit.messageHandlers.kestrova.postMessage("
      "    JSON.stringify({name: 'secret', args: {}})); out.push('handler'); }"
      "  catch (e) { out.push(e.name); }"
      "}"
      "return out;";
  const Script s = run_script(view, reach);
  ASSERT_TRUE(s.ok) << s.error;
  EXPECT_EQ(s.json, R"(["TypeError","TypeError","TypeError","TypeError"])");
  const Script barrier = run_script(harness_->main_view(),
                                    "return await window.__KESTROVA_BRIDGE__.invoke('barrier');");
  EXPECT_TRUE(barrier.ok) << barrier.error;
  EXPECT_EQ(harness_->secret_calls(), 0);
}

TEST_F(AudienceWindowTest, OpeningAgainReplacesTheWindowAndCloseClosesIt) {
  const std::uint16_t first_port = unused_port();
  ASSERT_TRUE(call("open_audience_window", R"({"port":)" + std::to_string(first_port) + "}"));
  GtkWindow* first = harness_->shell().window("audience");
  ASSERT_NE(first, nullptr);
  bool first_destroyed = false;
  const gulong on_destroy = g_signal_connect(
      first, "destroy",
      G_CALLBACK(+[](GtkWidget*, gpointer flag) { *static_cast<bool*>(flag) = true; }),
      &first_destroyed);

  const std::uint16_t second_port = unused_port();
  const ipc::Outcome again =
      call("open_audience_window", R"({"port":)" + std::to_string(second_port) + "}");
  if (!first_destroyed) g_signal_handler_disconnect(first, on_destroy);
  ASSERT_TRUE(again) << again.error().text;
  EXPECT_TRUE(first_destroyed);
  WebKitWebView* view = audience_view();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::string(webkit_web_view_get_uri(view)),
            "http://localhost:" + std::to_string(second_port) + "/audience");

  const ipc::Outcome closed = call("close_audience_window");
  ASSERT_TRUE(closed) << closed.error().text;
  EXPECT_TRUE(closed->is_null());
  EXPECT_TRUE(harness_->await(harness_->shell().wait_destroyed("audience", kStateTimeout)));
  EXPECT_EQ(harness_->shell().window("audience"), nullptr);

  // With no audience window, closing changes nothing.
  EXPECT_TRUE(call("close_audience_window"));
}

}  // namespace
}  // namespace kestrova::shell::testing
