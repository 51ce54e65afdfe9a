// A window's web process ends without the program asking (here: killed): the window loads its
// page again where it was, and the presentation goes on as if nothing had happened. A page that
// keeps ending, or stops answering, gives way to the home screen with a line that says why.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/json/serialize.hpp>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "app_window.hpp"
#include "harness.hpp"
#include "server/state.hpp"

namespace kestrova::shell::testing {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
namespace asio = boost::asio;

// The live web processes this program has started.
std::set<pid_t> web_processes() {
  std::set<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name.front()))) continue;
    std::ifstream in(entry.path() / "stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), {});
    // "pid (name) state parent ..."; the name may hold spaces and parentheses.
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 2 > stat.size())
      continue;
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == getpid() && state != 'Z' && stat.compare(open + 1, 15, "WebKitWebProces") == 0)
      found.insert(static_cast<pid_t>(std::stoi(name)));
  }
  return found;
}

// Counts the ends of a view's web process.
class ProcessEnds {
 public:
  explicit ProcessEnds(WebKitWebView* view) : view_(view) {
    id_ = g_signal_connect(view, "web-process-terminated",
                           G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason,
                                          gpointer data) { ++*static_cast<int*>(data); }),
                           &count_);
  }
  ~ProcessEnds() { g_signal_handler_disconnect(view_, id_); }
  ProcessEnds(const ProcessEnds&) = delete;
  ProcessEnds& operator=(const ProcessEnds&) = delete;

  int count() const { return count_; }

 private:
  WebKitWebView* view_;
  gulong id_ = 0;
  int count_ = 0;
};

constexpr const char* kSessionSlide =
    "const s = await window.__KESTROVA_BRIDGE__.invoke('get_presentation_state');"
    "return [s.current_slide, s.slide_count];";
constexpr const char* kAudienceSlide =
    "const d = document.getElementById('s')?.contentDocument; if (!d) return -1;"
    "return [...d.querySelectorAll('.slide')].findIndex((s) => s.classList.contains('active'));";
constexpr const char* kPosition = "return bySlot('slide-position')?.textContent ?? null;";
constexpr const char* kNote = "Show the demo before the numbers.";

// The session's current slide, read on the test's thread.
std::uint64_t session_slide() {
  std::uint64_t slide = 0;
  asio::io_context io;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        slide = (co_await AppWindow::app().session->inner.lock())->current_slide;
      },
      asio::detached);
  io.run();
  return slide;
}

class PageRecoveryTest : public ::testing::Test, protected AppWindow {
 protected:
  static void SetUpTestSuite() {
    // The sample deck is found in the checkout's samples/ folder.
    AppWindow::start({.name = "page-recovery", .guide_seen = true, .from_checkout = true});
  }

  static void TearDownTestSuite() { AppWindow::remove_home(); }

  void SetUp() override {
    main_process_ = single_new_process({});
    ASSERT_NE(main_process_, 0) << "the main window's web process was not found";
  }

  // The one web process started since `before`, or 0.
  static pid_t single_new_process(const std::set<pid_t>& before) {
    pid_t found = 0;
    EXPECT_TRUE(run_until([&] {
      std::set<pid_t> now = web_processes();
      for (pid_t p : before) now.erase(p);
      found = now.size() == 1 ? *now.begin() : 0;
      return found != 0;
    }));
    return found;
  }

  // Kills the process and waits until the view has heard of its end.
  static void kill_and_wait(pid_t process, WebKitWebView* view) {
    const ProcessEnds ends(view);
    ASSERT_EQ(kill(process, SIGKILL), 0);
    ASSERT_TRUE(run_until([&] { return ends.count() > 0; }));
  }

  // Presents the sample deck with the timer running, a note on the third slide, the audience
  // window open and the third slide shown in both windows.
  void present_on_third_slide() {
    WebKitWebView* main = view();
    ASSERT_TRUE(click("byText('Try a Sample')"));
    ASSERT_EQ(wait_for(main, kSessionSlide, "[0,10]"), "[0,10]");
    const std::string deck =
        script_answer(main, "return new URLSearchParams(location.search).get('file');");
    ASSERT_EQ(script_answer(main,
                            "return await window.__KESTROVA_BRIDGE__.invoke('save_note',"
                            " {filePath: " +
                                deck + ", slideIndex: 2, text: " +
                                json::serialize(json::value(kNote)) + "});"),
              "null");
    ASSERT_TRUE(click("byText('Start Presentation')"));
    const std::set<pid_t> before = web_processes();
    ASSERT_TRUE(click("byText('Audience Window')"));
    ASSERT_TRUE(run_until([] { return AppWindow::view("audience") != nullptr; }));
    audience_process_ = single_new_process(before);
    ASSERT_NE(audience_process_, 0) << "the audience window's web process was not found";
    ASSERT_EQ(wait_for(view("audience"), kAudienceSlide, "0"), "0");
    ASSERT_NO_FATAL_FAILURE(press_right_to(1));
    ASSERT_NO_FATAL_FAILURE(press_right_to(2));
    ASSERT_EQ(wait_for(view("audience"), kAudienceSlide, "2"), "2");
    ASSERT_EQ(wait_for(main, kPosition, "\"Slide 3 of 10\""), "\"Slide 3 of 10\"");
  }

  // Marks the audience's deck page and records every slide it shows from now on: a page loaded
  // again loses the mark, a slide shown is recorded.
  static void watch_audience() {
    ASSERT_EQ(
        eval(view("audience"),
             "const d = document.getElementById('s').contentDocument;"
             "const w = d.defaultView; w.__marked = true; w.__shown = [];"
             "const active = () => [...d.querySelectorAll('.slide')]"
             "  .findIndex((s) => s.classList.contains('active'));"
             "new MutationObserver(() => {"
             "  const at = active(); if (w.__shown.at(-1) !== at) w.__shown.push(at);"
             "}).observe(d.body, {subtree: true, attributes: true, attributeFilter: ['class']});"
             "return true;"),
        "true");
  }

  // What the audience's deck page showed since watch_audience(), or null when it is another page.
  static std::string audience_seen() {
    return eval(view("audience"),
                "const w = document.getElementById('s').contentWindow;"
                "return w.__marked ? w.__shown : null;");
  }

  pid_t main_process_ = 0;
  pid_t audience_process_ = 0;
};

TEST_F(PageRecoveryTest, TheHomeScreenComesBackAsTheHomeScreen) {
  WebKitWebView* main = view();
  ASSERT_EQ(wait_for(main, "return !!bySlot('home-view');", "true"), "true");
  const std::set<pid_t> before = web_processes();
  ASSERT_NO_FATAL_FAILURE(kill_and_wait(main_process_, main));

  EXPECT_NE(single_new_process(before), 0);
  EXPECT_EQ(
      wait_for(main, "return [location.pathname, !!bySlot('home-view'), !!bySlot('home-notice')];",
               R"(["/",true,false])"),
      R"(["/",true,false])");
  // The page reaches its commands again.
  EXPECT_EQ(wait_for(main, kSessionSlide, "[0,0]"), "[0,0]");
  AppWindow::screenshot("main", "page-recovery-home.png");
}

TEST_F(PageRecoveryTest, ThePresenterViewComesBackOnItsSlideAndTheAudienceStays) {
  ASSERT_NO_FATAL_FAILURE(present_on_third_slide());
  WebKitWebView* main = view();
  ASSERT_EQ(wait_for(main, "return bySlot('presentation-timer').textContent >= '00:02';", "true"),
            "true");
  const std::string since = "return new URLSearchParams(location.search).get('since');";
  const std::string started = eval(main, since);
  const std::string timer = eval(main, "return bySlot('presentation-timer').textContent;");
  ASSERT_NE(started, "null");
  ASSERT_NO_FATAL_FAILURE(watch_audience());

  const std::set<pid_t> before = web_processes();
  ASSERT_NO_FATAL_FAILURE(kill_and_wait(main_process_, main));
  EXPECT_NE(single_new_process(before), 0);

  // Back on the third slide with its count, its note and the timer counting on.
  EXPECT_EQ(wait_for(main, kPosition, "\"Slide 3 of 10\""), "\"Slide 3 of 10\"");
  EXPECT_EQ(eval(main, since), started);
  EXPECT_EQ(eval(main, "return bySlot('presentation-timer').textContent >= " + timer + ";"),
            "true");
  EXPECT_EQ(wait_for(main, "return bySlot('slide-counter')?.textContent;", "\"3 / 10\""),
            "\"3 / 10\"");
  EXPECT_EQ(wait_for(main,
                     "return !!bySlot('notes-editor-content')?.textContent.includes(" +
                         json::serialize(json::value(kNote)) + ");",
                     "true"),
            "true");
  EXPECT_EQ(wait_for(main, "return document.body.innerText.includes('End Presentation');", "true"),
            "true");
  AppWindow::screenshot("main", "page-recovery-presenter.png");

  // The audience never moved, nor reloaded; Right moves both on.
  EXPECT_EQ(audience_seen(), "[]");
  ASSERT_NO_FATAL_FAILURE(press_right_to(3));
  EXPECT_EQ(wait_for(main, kPosition, "\"Slide 4 of 10\""), "\"Slide 4 of 10\"");
  EXPECT_EQ(wait_for(view("audience"), kAudienceSlide, "3"), "3");
  EXPECT_EQ(audience_seen(), "[3]");

  // Back still ends the presentation and returns to the home screen.
  ASSERT_TRUE(click("byText('Back')"));
  EXPECT_EQ(wait_for(main, "return [location.pathname, !!bySlot('home-view')];", R"(["/",true])"),
            R"(["/",true])");
  EXPECT_EQ(wait_for(main, kSessionSlide, "[0,0]"), "[0,0]");
}

TEST_F(PageRecoveryTest, TheAudienceWindowComesBackOnTheCurrentSlide) {
  ASSERT_NO_FATAL_FAILURE(present_on_third_slide());
  WebKitWebView* audience = view("audience");
  const std::string wrapper = webkit_web_view_get_uri(audience);

  const std::set<pid_t> before = web_processes();
  ASSERT_NO_FATAL_FAILURE(kill_and_wait(audience_process_, audience));
  EXPECT_NE(single_new_process(before), 0);

  EXPECT_EQ(wait_for(audience, kAudienceSlide, "2"), "2");
  EXPECT_EQ(webkit_web_view_get_uri(audience), wrapper);
  AppWindow::screenshot("audience", "page-recovery-audience.png");
  ASSERT_NO_FATAL_FAILURE(press_right_to(3));
  EXPECT_EQ(wait_for(audience, kAudienceSlide, "3"), "3");
  EXPECT_EQ(wait_for(view(), kPosition, "\"Slide 4 of 10\""), "\"Slide 4 of 10\"");
}

TEST_F(PageRecoveryTest, AnAudienceWindowThatKeepsEndingCloses) {
  ASSERT_NO_FATAL_FAILURE(present_on_third_slide());
  pid_t process = audience_process_;
  for (int end = 1; end <= 3; ++end) {
    const std::set<pid_t> before = web_processes();
    ASSERT_NO_FATAL_FAILURE(kill_and_wait(process, view("audience")));
    if (end == 3) break;
    process = single_new_process(before);
    ASSERT_NE(process, 0) << "no page after end " << end;
    ASSERT_EQ(wait_for(view("audience"), kAudienceSlide, "2"), "2");
  }

  EXPECT_TRUE(run_until([] { return AppWindow::view("audience") == nullptr; }));
  // The presenter view goes on.
  ASSERT_NO_FATAL_FAILURE(press_right_to(3));
  EXPECT_EQ(wait_for(view(), kPosition, "\"Slide 4 of 10\""), "\"Slide 4 of 10\"");
}

TEST_F(PageRecoveryTest, APageThatKeepsEndingGivesWayToTheHomeScreen) {
  ASSERT_NO_FATAL_FAILURE(present_on_third_slide());
  WebKitWebView* main = view();
  pid_t process = main_process_;
  for (int end = 1; end <= 3; ++end) {
    const std::set<pid_t> before = web_processes();
    ASSERT_NO_FATAL_FAILURE(kill_and_wait(process, main));
    process = single_new_process(before);
    ASSERT_NE(process, 0) << "no page after end " << end;
    if (end < 3) {
      ASSERT_EQ(wait_for(main, kPosition, "\"Slide 3 of 10\""), "\"Slide 3 of 10\"");
    }
  }

  const std::string line = "\"The presenter view stopped unexpectedly.\"";
  EXPECT_EQ(wait_for(main, "return bySlot('home-notice')?.textContent ?? null;", line), line);
  EXPECT_EQ(eval(main, "return location.search;"), "\"\"");
  // The presentation ended with it.
  EXPECT_TRUE(run_until([] { return AppWindow::view("audience") == nullptr; }));
  EXPECT_EQ(wait_for(main, kSessionSlide, "[0,0]"), "[0,0]");
  AppWindow::screenshot("main", "page-recovery-gave-up.png");
}

// A deck whose script, once the presenter's stage moves it past its first slide, never yields.
constexpr std::string_view kNeverYields = R"js(<script>
window.addEventListener("message", (event) => {
  if (event.data && event.data.type === "navigate" && event.data.slide >= 1)
    setTimeout(() => { for (;;) {} }, 0);
});
</script>
)js";

TEST_F(PageRecoveryTest, ADeckThatNeverYieldsGivesWayToTheHomeScreen) {
  WebKitWebView* main = view();
  const fs::path deck = AppWindow::home() / "endless talk.html";
  std::ofstream(deck, std::ios::binary) << fixture_deck_with("audience-active.html", kNeverYields);
  ASSERT_EQ(
      wait_for(main, "const e = byTitle('Slides'); if (!e) return false; e.click(); return true;",
               "true"),
      "true");
  ASSERT_NO_FATAL_FAILURE(open_from_address_box(deck));
  ASSERT_EQ(wait_for(main, kSessionSlide, "[0,4]"), "[0,4]");
  ASSERT_EQ(
      script_answer(main,
                    "return await window.__KESTROVA_BRIDGE__.invoke('save_note',"
                    " {filePath: " +
                        json::serialize(json::value(deck.string())) +
                        ", slideIndex: 0, text: " + json::serialize(json::value(kNote)) + "});"),
      "null");
  ASSERT_TRUE(click("byText('Audience Window')"));
  ASSERT_TRUE(run_until([] { return AppWindow::view("audience") != nullptr; }));
  ASSERT_EQ(wait_for(view("audience"), kAudienceSlide, "0"), "0");

  // Right: the stage's deck page goes on to loop for good. The presenter, seeing nothing happen,
  // presses Right again until the window is found not to answer.
  GtkWindow* window = AppWindow::app().app.shell().window("main");
  press_key(window, GDK_KEY_Right);
  ASSERT_TRUE(run_until([] { return session_slide() >= 1; }));
  const auto frozen = std::chrono::steady_clock::now();
  ASSERT_TRUE(run_until([&] {
    if (!webkit_web_view_get_is_web_process_responsive(main)) return true;
    press_key(window, GDK_KEY_Right);
    return false;
  })) << "the window never stopped answering";

  const std::string line =
      "\"The deck \\\"endless talk.html\\\" stopped responding, so its presentation was stopped.\"";
  EXPECT_EQ(wait_for(main, "return bySlot('home-notice')?.textContent ?? null;", line), line);
  const auto back = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - frozen);
  std::cout << "The home screen came back " << back.count()
            << " ms after the deck stopped yielding.\n";
  EXPECT_TRUE(run_until([] { return AppWindow::view("audience") == nullptr; }));
  EXPECT_EQ(wait_for(main, kSessionSlide, "[0,0]"), "[0,0]");
  // The note saved before is kept.
  const std::string kept = script_answer(
      main, "const n = await window.__KESTROVA_BRIDGE__.invoke('load_notes', {filePath: " +
                json::serialize(json::value(deck.string())) + "}); return JSON.stringify(n);");
  EXPECT_NE(kept.find("Show the demo"), std::string::npos) << kept;
  AppWindow::screenshot("main", "page-recovery-stopped-responding.png");
}

}  // namespace
}  // namespace kestrova::shell::testing
