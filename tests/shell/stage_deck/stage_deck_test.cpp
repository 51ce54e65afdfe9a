// A deck in the presenter's stage is an untrusted page inside the main window. Its dialogs return
// at once and show nothing, while the presenter's own page keeps its dialogs; and the
// application's own pages never show inside the stage, however the deck asks for them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app_window.hpp"
#include "harness.hpp"

namespace kestrova::shell::testing {
namespace {

namespace fs = std::filesystem;

// The test deck with `script` run in the stage (preview mode) once the deck page has settled;
// what it leaves in `out` is posted to the presenter's page as {type: "stage-deck", out}.
std::string deck_with(std::string_view script) {
  std::string tail = R"js(<script>
(function () {
  if (window === window.top || location.search.indexOf("preview=true") < 0) return;
  setTimeout(function () {
    var out = [];
    (function () {
)js";
  tail += script;
  tail += R"js(
    })();
    parent.postMessage({type: "stage-deck", out: out}, "*");
  }, 300);
})();
</script>
)js";
  return fixture_deck_with("audience-active.html", tail);
}

constexpr std::string_view kStage = "document.querySelector('iframe[src*=\"preview=true\"]')";

// A script that answers `expression` about the stage's frame element.
std::string about_stage(std::string_view expression) {
  std::string script = "return ";
  script += kStage;
  script += expression;
  script += ";";
  return script;
}

class StageDeckTest : public ::testing::Test, protected AppWindow {
 protected:
  // One application for both suites of this program; its scratch home goes at the end.
  static void SetUpTestSuite() {
    static bool started = false;
    if (started) return;
    started = true;
    AppWindow::start({.name = "stage-deck", .guide_seen = true});
    static const struct HomeRemoval {
      ~HomeRemoval() { AppWindow::remove_home(); }
    } removal;
  }

  void SetUp() override {
    dialog_hook_ =
        g_signal_add_emission_hook(g_signal_lookup("script-dialog", WEBKIT_TYPE_WEB_VIEW), 0,
                                   &StageDeckTest::on_dialog, this, nullptr);
    decided_ = g_signal_add_emission_hook(g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW), 0,
                                          &StageDeckTest::on_decide, this, nullptr);
  }

  void TearDown() override {
    g_signal_remove_emission_hook(g_signal_lookup("script-dialog", WEBKIT_TYPE_WEB_VIEW),
                                  dialog_hook_);
    g_signal_remove_emission_hook(g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW), decided_);
  }

  // Opens the deck in the presenter view from the slides view's address box, as a user would,
  // with the stage's report counted from here on.
  void present(const std::string& deck_text) {
    WebKitWebView* main = view();
    const fs::path folder =
        home() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(folder);
    const fs::path deck = folder / "talk.html";
    std::ofstream(deck, std::ios::binary) << deck_text;
    webkit_web_view_load_uri(main, "kestrova://localhost/");
    ASSERT_TRUE(wait_loaded(main, "kestrova://localhost/"));
    ASSERT_EQ(wait_for(main,
                       "const e = byTitle('Slides'); if (!e) return false; e.click();"
                       "window.__stage = null; window.addEventListener('message', (e) => {"
                       "  if (e.data && e.data.type === 'stage-deck') window.__stage = e.data.out;"
                       "});"
                       "return true;",
                       "true"),
              "true");
    open_from_address_box(deck);
  }

  // What the stage's deck reported once its script had run (JSON text).
  std::string stage_report() {
    return wait_for(view(), "return window.__stage !== null;", "true") == "true"
               ? eval(view(), "return window.__stage;")
               : "no report";
  }

  // The presentation goes on: Right moves the session and the stage to the next slide.
  void expect_next_slide_works() {
    ASSERT_NO_FATAL_FAILURE(press_right_to(1));
    EXPECT_EQ(wait_for(view(), about_stage("?.title"), "\"Slide 2\""), "\"Slide 2\"");
  }

  // Every script dialog that reaches the main window, before the window's own handler.
  static gboolean on_dialog(GSignalInvocationHint*, guint count, const GValue* values,
                            gpointer self) {
    if (count < 2) return TRUE;
    auto* dialog = static_cast<WebKitScriptDialog*>(g_value_get_boxed(&values[1]));
    static_cast<StageDeckTest*>(self)->dialogs_.emplace_back(
        webkit_script_dialog_get_message(dialog));
    return TRUE;
  }

  // Answers the main window's message dialog with OK, as a user would, once it is up; true once
  // that dialog has gone, so that the next call finds the page's next dialog and not this one.
  static bool answer_ok() {
    GtkWindow* dialog = nullptr;
    if (!run_until([&] {
          return (dialog = visible_window(GTK_TYPE_MESSAGE_DIALOG, "Kestrova")) != nullptr;
        }))
      return false;
    GtkWidget* answered = GTK_WIDGET(dialog);
    g_object_add_weak_pointer(G_OBJECT(answered), reinterpret_cast<gpointer*>(&answered));
    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    const bool gone =
        run_until([&] { return answered == nullptr || !gtk_widget_get_visible(answered); });
    if (answered != nullptr)
      g_object_remove_weak_pointer(G_OBJECT(answered), reinterpret_cast<gpointer*>(&answered));
    return gone;
  }

  // Every response the main window decides on, before the window's own handler.
  static gboolean on_decide(GSignalInvocationHint*, guint count, const GValue* values,
                            gpointer self) {
    if (count < 3 || g_value_get_enum(&values[2]) != WEBKIT_POLICY_DECISION_TYPE_RESPONSE)
      return TRUE;
    auto* decision = WEBKIT_RESPONSE_POLICY_DECISION(g_value_get_object(&values[1]));
    const char* uri =
        webkit_uri_response_get_uri(webkit_response_policy_decision_get_response(decision));
    if (uri != nullptr) static_cast<StageDeckTest*>(self)->responses_.emplace_back(uri);
    return TRUE;
  }

  bool responded(std::string_view prefix) const {
    for (const std::string& uri : responses_)
      if (uri.starts_with(prefix)) return true;
    return false;
  }

  gulong dialog_hook_ = 0;
  gulong decided_ = 0;
  std::vector<std::string> dialogs_;    // script dialogs of the main window
  std::vector<std::string> responses_;  // addresses of the responses decided on
};

TEST_F(StageDeckTest, TheDecksDialogsReturnAtOnceAndThePresentersOwnStay) {
  present(deck_with(R"js(
      for (var round = 0; round < 3; round += 1) {
        out.push(alert("a") === undefined, confirm("c"), prompt("p"));
      }
      // Its own frame, inside the stage, fares no better.
      var f = document.createElement("iframe");
      document.body.appendChild(f);
      out.push(f.contentWindow.confirm("inner"));
)js"));
  EXPECT_EQ(stage_report(), "[true,false,null,true,false,null,true,false,null,false]");
  EXPECT_TRUE(dialogs_.empty()) << "the main window showed " << dialogs_.size()
                                << " dialogs, first \"" << dialogs_.front() << "\"";
  expect_next_slide_works();

  // The presenter's own page still asks and tells, in the desktop's dialogs.
  start_script(view(),
               "window.__asked = null; alert('Notes were reset.');"
               " window.__asked = confirm('Delete this file?');");
  EXPECT_TRUE(answer_ok()) << "no alert";
  EXPECT_TRUE(answer_ok()) << "no question";
  EXPECT_EQ(wait_for(view(), "return window.__asked;", "true"), "true");
  EXPECT_EQ(dialogs_, (std::vector<std::string>{"Notes were reset.", "Delete this file?"}));
}

// How the deck asks for the application's own page.
struct AppPageAsk {
  const char* name;
  const char* script;   // statements in the stage's deck page
  const char* inspect;  // an expression in the presenter's page: the frame the page would be in
};

const AppPageAsk kAsks[] = {
    {"StageGoesThere", R"(location.href = "kestrova://localhost/";)",
     "document.querySelector('iframe[src*=\"preview=true\"]').contentWindow"},
    {"FrameInTheDeck",
     R"(var f = document.createElement("iframe"); f.src = "kestrova://localhost/";
        document.body.appendChild(f);)",
     "document.querySelector('iframe[src*=\"preview=true\"]').contentWindow.frames[0]"},
};

class StageAppPageTest : public StageDeckTest, public ::testing::WithParamInterface<AppPageAsk> {};

TEST_P(StageAppPageTest, TheApplicationsPageNeverShowsInTheStage) {
  const AppPageAsk& ask = GetParam();
  present(deck_with(ask.script));
  EXPECT_EQ(stage_report(), "[]");
  // The page was asked for and answered, and its response decided on.
  ASSERT_TRUE(
      run_until([&] { return responded("kestrova://localhost/"); }, std::chrono::seconds(20)));
  // Had it been let in, the frame would show the application's page, of the presenter's own
  // origin; the deck's frame stays the deck's, out of the presenter page's reach.
  const std::string where =
      std::string("try { return ") + ask.inspect + ".location.href; } catch (e) { return e.name; }";
  EXPECT_EQ(eval(view(), where), "\"SecurityError\"");
  expect_next_slide_works();
  EXPECT_EQ(eval(view(), where), "\"SecurityError\"");
  EXPECT_EQ(eval(view(), about_stage(".contentDocument === null")), "true");
  AppWindow::screenshot("main", std::string("stage-app-page-") + ask.name + ".png");
}

INSTANTIATE_TEST_SUITE_P(Asks, StageAppPageTest, ::testing::ValuesIn(kAsks),
                         [](const ::testing::TestParamInfo<AppPageAsk>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kestrova::shell::testing
