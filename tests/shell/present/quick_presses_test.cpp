// A presenter who presses faster than the answers come: every press of Right counts, a press at
// the last slide does nothing, and an answer that arrives late never takes the view back. The
// answers are held back by holding the session record's lock, which navigate_slide waits for.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>

#include <filesystem>
#include <optional>
#include <string>

#include "app_window.hpp"
#include "harness.hpp"
#include "server/deck/deck.hpp"
#include "server/state.hpp"

namespace kestrova::shell::testing {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;

using Session = util::AsyncMutex<server::ServerStateInner>;

// Takes the session record's lock on the test's thread; it is held until the guard goes.
std::optional<Session::Guard> hold_session() {
  std::optional<Session::Guard> held;
  asio::io_context io;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        held.emplace(co_await AppWindow::app().session->inner.lock());
      },
      asio::detached);
  io.run();
  return held;
}

// Presses Right `times` times, each press a task of its own, without waiting for any answer.
std::string press_right(int times) {
  return "for (let i = 0; i < " + std::to_string(times) +
         "; i++) {"
         "  window.dispatchEvent(new KeyboardEvent('keydown', {key: 'ArrowRight', bubbles: true}));"
         "  await new Promise((r) => setTimeout(r, 0));"
         "}"
         "return true;";
}

class QuickPressesTest : public ::testing::Test, protected AppWindow {
 protected:
  static void SetUpTestSuite() {
    // The sample deck is found in the checkout's samples/ folder.
    AppWindow::start({.name = "quick-presses", .guide_seen = true, .from_checkout = true});
  }

  static void TearDownTestSuite() { AppWindow::remove_home(); }
};

TEST_F(QuickPressesTest, EveryPressCountsAndLateAnswersNeverMoveTheViewBack) {
  WebKitWebView* view = AppWindow::view();
  ASSERT_NE(view, nullptr);
  const fs::path sample =
      fs::canonical(fs::path(KESTROVA_SOURCE_DIR) / "samples/introducing-kestrova.html");
  auto deck = server::load_deck(sample.string());
  ASSERT_TRUE(deck) << deck.error().text;
  ASSERT_EQ(deck->parsed->extracted_slides.size(), 10u);

  ASSERT_TRUE(click("byText('Try a Sample')"));
  EXPECT_EQ(wait_for(view, "return location.pathname;", "\"/present\""), "\"/present\"");
  const std::string state =
      "const s = await window.__KESTROVA_BRIDGE__.invoke('get_presentation_state');"
      "return s.current_slide;";
  ASSERT_EQ(wait_for(view, state, "0"), "0");

  // The audience window follows.
  ASSERT_TRUE(click("byText('Audience Window')"));
  ASSERT_TRUE(run_until([] { return AppWindow::view("audience") != nullptr; }));
  WebKitWebView* audience = AppWindow::view("audience");
  const std::string audience_slide =
      "const d = document.getElementById('s')?.contentDocument; if (!d) return -1;"
      "return [...d.querySelectorAll('.slide')].findIndex((s) => s.classList.contains('active'));";
  ASSERT_EQ(wait_for(audience, audience_slide, "0"), "0");

  // Every slide number the top bar shows from here on, in order.
  ASSERT_EQ(wait_for(view,
                     "const at = bySlot('slide-position'); if (!at) return false;"
                     "window.__shown = [at.textContent];"
                     "new MutationObserver(() => window.__shown.push(at.textContent))"
                     "  .observe(at, {subtree: true, childList: true, characterData: true});"
                     "return true;",
                     "true"),
            "true");

  // Five presses while no answer can come, then the answers, with four more presses among them.
  {
    std::optional<Session::Guard> held = hold_session();
    ASSERT_TRUE(held);
    ASSERT_EQ(eval(view, press_right(5)), "true");
    EXPECT_EQ(eval(view, "return bySlot('slide-position').textContent;"), "\"Slide 1 of 10\"");
    held->unlock();
    ASSERT_EQ(eval(view, press_right(4)), "true");
  }

  // Stage, top bar, control bar, thumbnails, server and audience end on the tenth slide.
  const std::string position = "\"Slide 10 of 10\"";
  EXPECT_EQ(wait_for(view, "return bySlot('slide-position').textContent;", position), position);
  EXPECT_EQ(wait_for(view, state, "9"), "9");
  const std::string seen =
      "return [bySlot('slide-counter').textContent,"
      " document.querySelector('[data-slot=stage-inner] iframe').title,"
      " document.querySelector('[data-slot=thumbnail-strip] [aria-current=\"true\"]')"
      "   ?.getAttribute('data-slide-index')];";
  const std::string expected = R"(["10 / 10","Slide 10","9"])";
  EXPECT_EQ(wait_for(view, seen, expected), expected);
  EXPECT_EQ(wait_for(audience, audience_slide, "9"), "9");

  // Presses past the last slide ask for nothing: the state is read after anything they sent.
  ASSERT_EQ(eval(view, press_right(3)), "true");
  EXPECT_EQ(eval(view, state), "9");

  // Every answer is in: the view has only ever moved forward and stays on the slide asked for
  // last.
  const std::string forward =
      "const n = window.__shown.map((t) => Number(/Slide (\\d+)/.exec(t)[1]));"
      "return [n.every((v, i) => i === 0 || v >= n[i - 1]), n[n.length - 1]];";
  EXPECT_EQ(eval(view, forward), "[true,10]");
  EXPECT_EQ(eval(view, "return bySlot('slide-position').textContent;"), position);
  AppWindow::screenshot("main", "quick-presses-main.png");
  AppWindow::screenshot("audience", "quick-presses-audience.png");
}

}  // namespace
}  // namespace kestrova::shell::testing
