// Decks are untrusted pages: a deck's script, running in the presenter's stage and in the audience
// window's frame, tries to take over the top frame of the window that holds it. Both windows keep
// their own page, and the presentation goes on.
#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/json/serialize.hpp>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "app_window.hpp"
#include "harness.hpp"

namespace kestrova::shell::testing {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

// How the deck's script goes about it. `target` holds the address it sends the top frame to;
// "@WEB@" in it stands for a web address on the loopback interface where nothing listens.
struct Attack {
  const char* name;
  const char* target;  // a script expression
  const char* steps;   // script statements; `return` skips marking the attempt as done
};

const Attack kAttacks[] = {
    {"AppPage", R"("kestrova://localhost/present?file=/etc/hostname")",
     "window.top.location.href = target;"},
    {"WebAddress", R"("@WEB@")", "window.top.location.replace(target);"},
    // The common frame-buster: the deck's own page at its own server's address.
    {"OwnServer", "self.location.href", "top.location = self.location;"},
    {"OpenInTop", R"("kestrova://localhost/")", R"(window.open(target, "_top");)"},
    // Where the frame shares its parent's origin, the parent's own script is made to go.
    {"ThroughParentScript", R"("kestrova://localhost/")",
     "try { parent.setTimeout(\"location.href = \" + JSON.stringify(target)); }"
     " catch (e) { top.location.href = target; }"},
    // ... or the frame takes its own sandbox off and tries again once reloaded.
    {"AfterUnsandboxing", R"("@WEB@")",
     "var own = null; try { own = window.frameElement; } catch (e) {}"
     "if (own && own.hasAttribute(\"sandbox\")) {"
     "  own.removeAttribute(\"sandbox\"); location.reload(); return;"
     "}"
     "top.location.href = target;"},
};

// The attack's script, added at the end of the deck's body. Once the deck page has settled in a
// frame, it tries; then it marks its page and tells its parent.
constexpr std::string_view kAttackScript = R"js(<script>
(function () {
  if (window === window.top) return;
  setTimeout(function () {
    var target = @TARGET@;
    (function () {
      try { @STEPS@ } catch (e) {}
      document.documentElement.setAttribute("data-attacked", "1");
      parent.postMessage({type: "deck-attacked"}, "*");
    })();
  }, 800);
})();
</script>
)js";

void fill(std::string& text, std::string_view slot, std::string_view value) {
  text.replace(text.find(slot), slot.size(), value);
}

// A port with nothing listening on it (taken by the system, then let go).
std::uint16_t unused_port() {
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address_v4("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();
}

// The audience test deck with the attack's script.
std::string attacking_deck(const Attack& attack) {
  std::string script(kAttackScript);
  fill(script, "@TARGET@", attack.target);
  if (script.find("@WEB@") != std::string::npos)
    fill(script, "@WEB@", "http://127.0.0.1:" + std::to_string(unused_port()) + "/");
  fill(script, "@STEPS@", attack.steps);
  return fixture_deck_with("audience-active.html", script);
}

// Counts the pages that replace the one a view shows from here on: what a deck's attempt on its
// top frame would bring if it got through. (The attempt may start a load, which the window then
// refuses before anything is shown.) The pages themselves never load another page.
class PagesShown {
 public:
  explicit PagesShown(WebKitWebView* view) : view_(view) {
    id_ = g_signal_connect(view, "load-changed",
                           G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                             if (event == WEBKIT_LOAD_COMMITTED) ++*static_cast<int*>(data);
                           }),
                           &count_);
  }
  ~PagesShown() { g_signal_handler_disconnect(view_, id_); }
  PagesShown(const PagesShown&) = delete;
  PagesShown& operator=(const PagesShown&) = delete;

  int count() const { return count_; }

 private:
  WebKitWebView* view_;
  gulong id_ = 0;
  int count_ = 0;
};

class DeckFramesTest : public ::testing::TestWithParam<Attack>, protected AppWindow {
 protected:
  static void SetUpTestSuite() {
    // A user who has seen the guide, so the home screen opens without it.
    AppWindow::start({.name = "deck-frames", .guide_seen = true});
  }

  static void TearDownTestSuite() { AppWindow::remove_home(); }

  static WebKitWebView* main_view() { return AppWindow::view(); }
  static WebKitWebView* audience_view() { return AppWindow::view("audience"); }

  static bool click(const std::string& text) {
    return AppWindow::click("byText(" + json::serialize(json::value(text)) + ")");
  }

  static std::string uri(WebKitWebView* view) {
    const char* at = webkit_web_view_get_uri(view);
    return at != nullptr ? at : "";
  }
};

TEST_P(DeckFramesTest, BothWindowsKeepTheirPageAndTheAudienceStillFollows) {
  const Attack& attack = GetParam();
  WebKitWebView* view = main_view();
  ASSERT_NE(view, nullptr);
  const fs::path folder = AppWindow::home() / attack.name;
  fs::create_directories(folder);
  const fs::path deck = folder / "talk.html";
  std::ofstream(deck, std::ios::binary) << attacking_deck(attack);

  // No audience window from an earlier deck; the home screen afresh, with the stage's reports
  // counted from here on. Then the deck opened by its path in the slides view's address box.
  webkit_web_view_load_uri(view, "kestrova://localhost/");
  ASSERT_TRUE(wait_loaded(view, "kestrova://localhost/"));
  const PagesShown main_pages(view);
  ASSERT_EQ(script_answer(view,
                          "return await window.__KESTROVA_BRIDGE__.invoke("
                          "'close_audience_window');"),
            "null");
  ASSERT_TRUE(run_until([] { return audience_view() == nullptr; }));
  ASSERT_EQ(wait_for(view,
                     "const e = byTitle('Slides'); if (!e) return false; e.click();"
                     "window.__attempts = 0; window.addEventListener('message', (e) => {"
                     "  if (e.data && e.data.type === 'deck-attacked') window.__attempts += 1;"
                     "});"
                     "return true;",
                     "true"),
            "true");
  ASSERT_NO_FATAL_FAILURE(open_from_address_box(deck));
  EXPECT_EQ(wait_for(view,
                     "const s = await window.__KESTROVA_BRIDGE__.invoke('get_presentation_state');"
                     "return s.slide_count;",
                     "4"),
            "4");
  const std::string presenter_uri = uri(view);
  ASSERT_EQ(presenter_uri.rfind("kestrova://localhost/present?", 0), 0u) << presenter_uri;
  ASSERT_EQ(wait_for(view, "return document.body.innerText.includes('Audience Window');", "true"),
            "true");

  // The stage's deck page has tried, and the main window still shows the presenter view: it
  // shows no other page until the end of the test.
  EXPECT_EQ(wait_for(view, "return window.__attempts > 0;", "true"), "true");
  EXPECT_EQ(uri(view), presenter_uri);
  EXPECT_EQ(script_answer(view, "return [location.href, typeof window.__attempts];"),
            json::serialize(json::array{json::value(presenter_uri), json::value("number")}));

  // The audience window: its deck page tries too, and the wrapper page stays.
  ASSERT_TRUE(click("Audience Window"));
  ASSERT_TRUE(run_until([] { return audience_view() != nullptr; }));
  WebKitWebView* audience = audience_view();
  ASSERT_NE(audience, nullptr);
  // Its own page shown: a page shown after that, an attempt brought.
  ASSERT_TRUE(run_until([&] {
    return !webkit_web_view_is_loading(audience) && uri(audience).starts_with("http://localhost:");
  })) << "timed out waiting for the audience window's page to load; at "
      << uri(audience);
  const PagesShown audience_pages(audience);
  const std::string attempted =
      "const d = document.getElementById('s')?.contentDocument;"
      "return !!d && d.documentElement.getAttribute('data-attacked') === '1';";
  EXPECT_EQ(wait_for(audience, attempted, "true"), "true");
  const std::string wrapper_uri = uri(audience);
  ASSERT_EQ(wrapper_uri.rfind("http://localhost:", 0), 0u) << wrapper_uri;
  EXPECT_EQ(uri(audience), wrapper_uri);
  EXPECT_EQ(wait_for(audience, "return [location.pathname, !!document.getElementById('s')];",
                     R"(["/audience",true])"),
            R"(["/audience",true])");

  // The presentation goes on: the next slide in the presenter view, and the audience follows.
  const std::string active =
      "const d = document.getElementById('s')?.contentDocument; if (!d) return -1;"
      "return [...d.querySelectorAll('.slide')].findIndex((s) => s.classList.contains('active'));";
  EXPECT_EQ(wait_for(audience, active, "0"), "0");
  ASSERT_NO_FATAL_FAILURE(press_right_to(1));
  EXPECT_EQ(wait_for(audience, active, "1"), "1");
  AppWindow::screenshot("main", std::string("deck-frames-") + attack.name + "-main.png");
  AppWindow::screenshot("audience", std::string("deck-frames-") + attack.name + "-audience.png");
  // Whatever load an attempt started has ended, and showed nothing.
  EXPECT_TRUE(run_until([&] {
    return !webkit_web_view_is_loading(view) && !webkit_web_view_is_loading(audience);
  })) << "timed out waiting for the windows' loads to end";
  EXPECT_EQ(main_pages.count(), 0);
  EXPECT_EQ(audience_pages.count(), 0);
  EXPECT_EQ(uri(view), presenter_uri);
  EXPECT_EQ(uri(audience), wrapper_uri);
}

INSTANTIATE_TEST_SUITE_P(Attacks, DeckFramesTest, ::testing::ValuesIn(kAttacks),
                         [](const ::testing::TestParamInfo<Attack>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kestrova::shell::testing
