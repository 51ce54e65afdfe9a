// The application opens on its home screen in the real window; a new user dismisses the guide,
// looks through the views, presents the sample deck and has the audience window follow a step.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app_window.hpp"
#include "harness.hpp"
#include "server/deck/deck.hpp"

namespace kestrova::shell::testing {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

class HomeScreenTest : public ::testing::Test, protected AppWindow {
 protected:
  static void SetUpTestSuite() {
    // A new user's home folder, and the checkout as the working directory, as `make run` has it:
    // the sample deck is found in its samples/ folder.
    AppWindow::start({.name = "home", .from_checkout = true});
  }

  static void TearDownTestSuite() { AppWindow::remove_home(); }

  static WebKitWebView* main_view() { return AppWindow::view(); }
};

TEST_F(HomeScreenTest, NewUserPresentsTheSampleAndTheAudienceFollows) {
  WebKitWebView* view = main_view();
  ASSERT_NE(view, nullptr);

  // The home screen, with the guide over it on a first start.
  EXPECT_EQ(
      wait_for(view, "return document.body.innerText.includes('Welcome to Kestrova');", "true"),
      "true");
  EXPECT_EQ(wait_for(view, "return document.body.innerText.includes('Get Started');", "true"),
            "true");
  AppWindow::screenshot("main", "home-onboarding.png");
  ASSERT_TRUE(click("byText('Skip')"));
  EXPECT_EQ(wait_for(view, "return !!byText('Skip');", "false"), "false");
  EXPECT_TRUE(
      run_until([] { return fs::exists(AppWindow::home() / ".kestrova" / "onboarding.done"); }));

  // The sample folder is watched from the first start, so the home view lists the sample deck.
  EXPECT_EQ(wait_for(view, "return document.body.innerText.includes('introducing-kestrova.html');",
                     "true"),
            "true");
  AppWindow::screenshot("main", "home-view.png");

  ASSERT_TRUE(click("byTitle('Slides')"));
  EXPECT_EQ(
      wait_for(view, "return !!document.querySelector('input[placeholder=\"Search slides...\"]');",
               "true"),
      "true");
  AppWindow::screenshot("main", "slides-view.png");

  ASSERT_TRUE(click("byTitle('Help')"));
  EXPECT_EQ(wait_for(view, "return document.body.innerText.includes('Getting Started');", "true"),
            "true");
  AppWindow::screenshot("main", "help-view.png");

  // Try a Sample: the presenter view with the sample's slides.
  ASSERT_TRUE(click("byTitle('Home')"));
  ASSERT_TRUE(click("byText('Try a Sample')"));
  EXPECT_EQ(wait_for(view, "return location.pathname;", "\"/present\""), "\"/present\"");
  const fs::path sample =
      fs::canonical(fs::path(KESTROVA_SOURCE_DIR) / "samples/introducing-kestrova.html");
  auto deck = server::load_deck(sample.string());
  ASSERT_TRUE(deck) << deck.error().text;
  const std::size_t slides = deck->parsed->extracted_slides.size();
  const std::string at_first =
      R"({"current_slide":0,"slide_count":)" + std::to_string(slides) + "}";
  EXPECT_EQ(
      wait_for(view, "return await window.__KESTROVA_BRIDGE__.invoke('get_presentation_state');",
               at_first),
      at_first);
  EXPECT_EQ(wait_for(view, "return new URLSearchParams(location.search).get('file');",
                     json::serialize(json::value(sample.string()))),
            json::serialize(json::value(sample.string())));
  AppWindow::screenshot("main", "present-sample.png");

  // The audience window shows the live deck and follows the next slide.
  ASSERT_TRUE(click("byText('Audience Window')"));
  ASSERT_TRUE(run_until([] { return AppWindow::view("audience") != nullptr; }));
  WebKitWebView* audience = AppWindow::view("audience");
  const std::string active =
      "const d = document.getElementById('s')?.contentDocument; if (!d) return -1;"
      "return [...d.querySelectorAll('.slide')].findIndex((s) => s.classList.contains('active'));";
  EXPECT_EQ(wait_for(audience, active, "0"), "0");
  ASSERT_TRUE(
      wait_for(
          view,
          "window.dispatchEvent(new KeyboardEvent('keydown', {key: 'ArrowRight', bubbles: true}));"
          "return true;",
          "true") == "true");
  EXPECT_EQ(wait_for(audience, active, "1"), "1");
  AppWindow::screenshot("audience", "audience-sample.png");

  // Back: the home screen again, the sample at the top of the recent list.
  ASSERT_TRUE(click("byText('Back')"));
  EXPECT_EQ(wait_for(view, "return location.pathname;", "\"/\""), "\"/\"");
  EXPECT_EQ(
      wait_for(view, "return document.body.innerText.includes('Welcome to Kestrova');", "true"),
      "true");
  const std::string recent =
      "const r = await window.__KESTROVA_BRIDGE__.invoke('get_recent_files'); return r.map((f) => "
      "f.path);";
  EXPECT_EQ(wait_for(view, recent, json::serialize(json::array{json::value(sample.string())})),
            json::serialize(json::array{json::value(sample.string())}));
}

}  // namespace
}  // namespace kestrova::shell::testing
