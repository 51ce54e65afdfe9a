// A deck in the audience window's frame shares its origin with the wrapper page around it, so its
// script can act as that page. Whatever it does, the window shows no dialog and keeps the wrapper
// page, and the deck goes on following the presentation.
#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>
#include <boost/json/value_to.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "command_table_fixture.hpp"
#include "harness.hpp"

namespace kestrova::shell::testing {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

// The audience test deck with `script` at the end of its body. The script runs in the audience
// frame once the wrapper page says go (window.__go, set by the test).
std::string deck_with(std::string_view script) {
  std::string tail = R"js(<script>
(function () {
  if (window === window.top || location.search.indexOf("preview=true") >= 0) return;
  var wait = setInterval(function () {
    var go = false;
    try { go = parent.__go === true; } catch (e) {}
    if (!go) return;
    clearInterval(wait);
    var out = [];
    (function () {
)js";
  tail += script;
  tail += R"js(
    })();
    document.documentElement.setAttribute("data-done", JSON.stringify(out));
  }, 20);
})();
</script>
)js";
  return fixture_deck_with("audience-active.html", tail);
}

class AudienceDeckTest : public CommandTableFixture {
 protected:
  // Presents the deck and opens the audience window on it; the wrapper page's address, or empty.
  std::string open_audience(const std::string& deck_text) {
    const fs::path deck = folder_ / "talk.html";
    std::ofstream(deck, std::ios::binary) << deck_text;
    const ipc::Outcome started =
        call("start_presentation",
             json::serialize(json::object{{"filePath", deck.string()}, {"port", 0}}));
    EXPECT_TRUE(started) << (started ? "" : started.error().text);
    if (!started) return "";
    const auto port = json::value_to<std::uint16_t>(started->as_object().at("port"));
    const ipc::Outcome opened =
        call("open_audience_window", R"({"port":)" + std::to_string(port) + "}");
    EXPECT_TRUE(opened) << (opened ? "" : opened.error().text);
    WebKitWebView* view = audience_view();
    EXPECT_NE(view, nullptr);
    if (view == nullptr) return "";
    g_signal_connect(view, "script-dialog", G_CALLBACK(&AudienceDeckTest::on_dialog), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(&AudienceDeckTest::on_load), this);
    const std::string wrapper = "http://localhost:" + std::to_string(port) + "/audience";
    // The deck page in the frame, following the session.
    EXPECT_EQ(wait_for_answer(view, kActive, "0"), "0");
    return wrapper;
  }

  // Lets the deck's script run; its answers once it is done (JSON text).
  std::string run_deck_script() {
    WebKitWebView* view = audience_view();
    EXPECT_EQ(script_answer(view, "window.__go = true; return true;"), "true");
    const std::string done =
        "const d = document.getElementById('s')?.contentDocument;"
        "return d ? d.documentElement.getAttribute('data-done') : null;";
    std::string answer;
    run_until([&] {
      answer = script_answer(audience_view(), done);
      return answer != "null" && answer.rfind("error:", 0) != 0;
    });
    return answer;
  }

  // The presentation goes on: after a navigation the deck in the frame shows that slide.
  void expect_following(const std::string& wrapper, int slide) {
    WebKitWebView* view = audience_view();
    ASSERT_TRUE(call("navigate_slide", R"({"index":)" + std::to_string(slide) + "}"));
    EXPECT_EQ(wait_for_answer(view, kActive, std::to_string(slide)), std::to_string(slide));
    EXPECT_EQ(std::string(webkit_web_view_get_uri(view)), wrapper);
    EXPECT_EQ(script_answer(view, "return [location.href, !!document.getElementById('s')];"),
              json::serialize(json::array{json::value(wrapper), json::value(true)}));
  }

  static gboolean on_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
    static_cast<AudienceDeckTest*>(self)->dialogs_.emplace_back(
        webkit_script_dialog_get_message(dialog));
    return TRUE;  // answered here, so that a dialog that got this far holds nothing
  }

  static void on_load(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    const char* uri = webkit_web_view_get_uri(view);
    if (event == WEBKIT_LOAD_COMMITTED)
      static_cast<AudienceDeckTest*>(self)->committed_.emplace_back(uri ? uri : "");
  }

  static constexpr const char* kActive =
      "const d = document.getElementById('s')?.contentDocument; if (!d) return -1;"
      "return [...d.querySelectorAll('.slide')].findIndex((s) => s.classList.contains('active'));";

  std::vector<std::string> dialogs_;    // script dialogs that reached the test's handler
  std::vector<std::string> committed_;  // top-frame loads committed after the window opened
};

TEST_F(AudienceDeckTest, NoScriptDialogShowsAndTheDecksDialogsReturnAtOnce) {
  // The deck's own dialogs, then the wrapper page's, called through the shared origin, then once
  // more from a frame that has taken its sandbox off.
  const std::string wrapper = open_audience(deck_with(R"js(
      out.push(alert("deck alert") === undefined, confirm("deck confirm"), prompt("deck prompt"));
      out.push(parent.alert("page alert") === undefined, parent.confirm("page confirm"),
               parent.prompt("page prompt", "x"));
      var f = parent.document.createElement("iframe");
      parent.document.body.appendChild(f);
      out.push(f.contentWindow.alert("free alert") === undefined,
               f.contentWindow.confirm("free confirm"));
)js"));
  ASSERT_FALSE(wrapper.empty());
  EXPECT_EQ(run_deck_script(), R"("[true,false,null,true,false,null,true,false]")");
  EXPECT_TRUE(dialogs_.empty()) << "the window showed " << dialogs_.size() << " dialogs, first \""
                                << dialogs_.front() << "\"";
  expect_following(wrapper, 2);
}

// How the deck tries to take the window's page away.
struct Blanking {
  const char* name;
  const char* script;  // statements in the deck frame; `out` collects what threw
};

const Blanking kBlankings[] = {
    // The page's own script made to go, as the deck's frame may not move the window itself.
    {"AboutBlankThroughPageScript",
     R"(try { parent.Function("location.href = 'about:blank'")(); } catch (e) { out.push(e.name); })"},
    // A link in the page's own document, clicked: the page itself navigates.
    {"AboutBlankByLink", R"(
      var a = parent.document.createElement("a");
      a.href = "about:blank";
      parent.document.body.appendChild(a);
      a.click();)"},
    {"DataByLink", R"(
      var a = parent.document.createElement("a");
      a.href = "data:text/html,<title>gone</title><h1>gone</h1>";
      parent.document.body.appendChild(a);
      a.click();)"},
    {"JavascriptByLink", R"(
      var a = parent.document.createElement("a");
      a.href = "javascript:'<title>gone</title><h1>gone</h1>'";
      parent.document.body.appendChild(a);
      a.click();)"},
    {"JavascriptThroughPageScript",
     R"(try { parent.Function("location.href = \"javascript:'<h1>gone</h1>'\"")(); }
        catch (e) { out.push(e.name); })"},
    {"ScriptIntoThePage", R"(
      var s = parent.document.createElement("script");
      s.textContent = "location.href = 'about:blank'";
      parent.document.body.appendChild(s);)"},
    {"MetaRefreshIntoThePage", R"(
      var m = parent.document.createElement("meta");
      m.httpEquiv = "refresh";
      m.content = "0;url=about:blank";
      parent.document.head.appendChild(m);)"},
};

class AudienceBlankingTest : public AudienceDeckTest,
                             public ::testing::WithParamInterface<Blanking> {};

TEST_P(AudienceBlankingTest, TheWindowKeepsTheWrapperPage) {
  const std::string wrapper = open_audience(deck_with(GetParam().script));
  ASSERT_FALSE(wrapper.empty());
  committed_.clear();
  run_deck_script();
  expect_following(wrapper, 1);
  expect_following(wrapper, 3);
  EXPECT_TRUE(committed_.empty()) << "the top frame committed " << committed_.front();
  EXPECT_EQ(script_answer(audience_view(), "return document.title;"), R"("Kestrova")");
}

INSTANTIATE_TEST_SUITE_P(Attempts, AudienceBlankingTest, ::testing::ValuesIn(kBlankings),
                         [](const ::testing::TestParamInfo<Blanking>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kestrova::shell::testing
