// The application opens on its home screen in the real window; a new user dismisses the guide,
// looks through the views, presents the sample deck and has the audience window follow a step.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "harness.hpp"
#include "lib.hpp"
#include "server/deck/deck.hpp"
#include "shell/assets/embedded.hpp"
#include "shell/gtk/context.hpp"

namespace kestrova::shell::testing {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

// Page helpers for the scripts below: find an element by its visible text and click it.
constexpr const char* kPageHelpers = R"js(
const visible = (e) => e.offsetParent !== null || e.getClientRects().length > 0;
const byText = (text, selector = 'button, a, [role=button]') =>
  [...document.querySelectorAll(selector)].find((e) => visible(e) && e.textContent.trim().includes(text));
const byTitle = (title) =>
  [...document.querySelectorAll('[title]')].find((e) => visible(e) && e.getAttribute('title') === title);
)js";

class HomeScreenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A new user's home folder, and the checkout as the working directory, as `make run` has it:
    // the sample deck is found in its samples/ folder.
    home_ = new fs::path(fs::temp_directory_path() /
                         ("kestrova-home-test-" + std::to_string(getpid())));
    fs::create_directories(*home_);
    setenv("HOME", home_->c_str(), 1);
    fs::current_path(KESTROVA_SOURCE_DIR);

    runtime_ = new util::Runtime(2, 2);
    wired_ = new WiredApplication(*runtime_);
    auto context = gtk::build_context(assets::ui_assets(), assets::app_icons());
    ASSERT_TRUE(context);
    auto built = wired_->app.build(std::move(*context));
    ASSERT_TRUE(built) << (built ? "" : built.error().text);
    ASSERT_TRUE(wired_->app.ready());
    WebKitWebView* view = main_view();
    webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(view),
                                                                TRUE);
    if (webkit_web_view_is_loading(view)) wait_loaded(view, "kestrova://localhost/");
  }

  static void TearDownTestSuite() {
    std::error_code ec;
    if (home_ != nullptr) fs::remove_all(*home_, ec);
  }

  static WebKitWebView* main_view() { return wired_->app.shell().web_view("main"); }

  // Runs the script until it answers `expected` (JSON text); the last answer.
  static std::string wait_for(WebKitWebView* view, const std::string& body,
                              const std::string& expected,
                              std::chrono::milliseconds timeout = 20s) {
    return wait_for_answer(view, std::string(kPageHelpers) + body, expected, timeout);
  }

  static bool click(const std::string& finder) {
    return wait_for(main_view(),
                    "const e = " + finder + "; if (!e) return false; e.click(); return true;",
                    "true") == "true";
  }

  // A screenshot of the window as the display shows it, into the artifacts folder.
  static void screenshot(const std::string& label, const std::string& name) {
    GtkWindow* window = wired_->app.shell().window(label);
    ASSERT_NE(window, nullptr);
    fs::create_directories(KESTROVA_ARTIFACTS);
    const auto saved = save_painted_window(window, (fs::path(KESTROVA_ARTIFACTS) / name).string());
    EXPECT_TRUE(saved) << saved.error().text;
  }

  static inline fs::path* home_ = nullptr;
  static inline util::Runtime* runtime_ = nullptr;
  static inline WiredApplication* wired_ = nullptr;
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
  screenshot("main", "home-onboarding.png");
  ASSERT_TRUE(click("byText('Skip')"));
  EXPECT_EQ(wait_for(view, "return !!byText('Skip');", "false"), "false");
  EXPECT_TRUE(run_until([] { return fs::exists(*home_ / ".kestrova" / "onboarding.done"); }, 10s));

  // The sample folder is watched from the first start, so the home view lists the sample deck.
  EXPECT_EQ(wait_for(view, "return document.body.innerText.includes('introducing-kestrova.html');",
                     "true"),
            "true");
  screenshot("main", "home-view.png");

  ASSERT_TRUE(click("byTitle('Slides')"));
  EXPECT_EQ(
      wait_for(view, "return !!document.querySelector('input[placeholder=\"Search slides...\"]');",
               "true"),
      "true");
  screenshot("main", "slides-view.png");

  ASSERT_TRUE(click("byTitle('Help')"));
  EXPECT_EQ(wait_for(view, "return document.body.innerText.includes('Getting Started');", "true"),
            "true");
  screenshot("main", "help-view.png");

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
  screenshot("main", "present-sample.png");

  // The audience window shows the live deck and follows the next slide.
  ASSERT_TRUE(click("byText('Audience Window')"));
  ASSERT_TRUE(run_until([] { return wired_->app.shell().web_view("audience") != nullptr; }, 20s));
  WebKitWebView* audience = wired_->app.shell().web_view("audience");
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
  screenshot("audience", "audience-sample.png");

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
