// The main window's page asks and tells through the desktop's message dialogs: "Delete file" asks
// in a GTK dialog titled with the product's name, modal to the main window, where Enter cancels
// and only OK deletes; the notes editor's Reset tells its failure the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app_window.hpp"
#include "harness.hpp"

namespace kestrova::shell::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kTitle = "Kestrova";

struct Shown {
  std::string text;
  GtkMessageType type = GTK_MESSAGE_OTHER;
  std::vector<int> responses;  // of its buttons: Cancel, OK, No, Yes, Close
  int default_response = GTK_RESPONSE_NONE;
};

Shown shown(GtkWindow* dialog) {
  Shown seen;
  gchar* text = nullptr;
  g_object_get(dialog, "text", &text, "message-type", &seen.type, nullptr);
  seen.text = text ? text : "";
  g_free(text);
  for (int response : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_OK, GTK_RESPONSE_NO, GTK_RESPONSE_YES,
                       GTK_RESPONSE_CLOSE})
    if (gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response) != nullptr)
      seen.responses.push_back(response);
  if (GtkWidget* widget = gtk_window_get_default_widget(dialog))
    seen.default_response = gtk_dialog_get_response_for_widget(GTK_DIALOG(dialog), widget);
  return seen;
}

class PageDialogsTest : public ::testing::Test, protected AppWindow {
 protected:
  static void SetUpTestSuite() { AppWindow::start({.name = "page-dialogs", .guide_seen = true}); }
  static void TearDownTestSuite() { AppWindow::remove_home(); }

  // Presents the deck from the slides view's address box, as a user would.
  static void present(const fs::path& deck) {
    ASSERT_TRUE(click("byTitle('Slides')"));
    ASSERT_NO_FATAL_FAILURE(open_from_address_box(deck));
  }

  static fs::path deck(const std::string& name) {
    const fs::path folder = home() / "decks";
    fs::create_directories(folder);
    const fs::path path = folder / name;
    std::ofstream(path, std::ios::binary) << fixture_deck_with("present-basic.html", "");
    return path;
  }

  // Clicks what `finder` finds once it is there, without waiting for the click: the page's
  // dialog holds it.
  static void click_unwaited(const std::string& finder) {
    ASSERT_EQ(wait_for(view(), "return !!(" + finder + ");", "true"), "true");
    start_script(view(), std::string(kPageHelpers) + "(" + finder + ").click();");
  }

  // The product's message dialog once it is up, checked to be modal to the main window.
  static GtkWindow* dialog_shown() {
    GtkWindow* dialog = nullptr;
    EXPECT_TRUE(run_until([&] {
      return (dialog = visible_window(GTK_TYPE_MESSAGE_DIALOG, kTitle)) != nullptr;
    })) << "no message dialog titled "
        << kTitle;
    if (dialog == nullptr) return nullptr;
    EXPECT_EQ(gtk_window_get_transient_for(dialog), app().app.shell().window("main"));
    EXPECT_TRUE(gtk_window_get_modal(dialog));
    return dialog;
  }

  // The screen with the dialog drawn over the main window.
  static void screenshot_screen(GtkWindow* dialog, const std::string& name) {
    EXPECT_TRUE(run_until([&] { return gtk_widget_get_mapped(GTK_WIDGET(dialog)); }));
    pump(500ms);
    fs::create_directories(KESTROVA_ARTIFACTS);
    const auto saved = save_screen((fs::path(KESTROVA_ARTIFACTS) / name).string());
    EXPECT_TRUE(saved) << saved.error().text;
  }

  static bool dialog_gone() {
    return run_until([] { return visible_window(GTK_TYPE_MESSAGE_DIALOG, kTitle) == nullptr; });
  }
};

constexpr const char* kDeleteButton =
    "[...document.querySelectorAll('[data-slot=file-row]')]"
    "  .find((r) => r.textContent.includes('talk.html'))"
    "  ?.querySelector('[title=\"Delete file\"]')";

TEST_F(PageDialogsTest, DeleteAsksWhereEnterCancelsAndOnlyOkDeletes) {
  const fs::path talk = deck("talk.html");
  // Opened once, it is in the recent list of the home view.
  ASSERT_NO_FATAL_FAILURE(present(talk));
  // The presenter records the deck without waiting for it: the page may only be left once the
  // recent list holds it.
  ASSERT_TRUE(run_until([&] {
    std::ifstream list(home() / ".kestrova" / "recent.json");
    const std::string text(std::istreambuf_iterator<char>(list), {});
    return text.find(talk.string()) != std::string::npos;
  }));
  webkit_web_view_load_uri(view(), "kestrova://localhost/");
  ASSERT_TRUE(wait_loaded(view(), "kestrova://localhost/"));

  ASSERT_NO_FATAL_FAILURE(click_unwaited(kDeleteButton));
  GtkWindow* dialog = dialog_shown();
  ASSERT_NE(dialog, nullptr);
  const Shown asked = shown(dialog);
  EXPECT_EQ(asked.text, "Delete \"talk.html\" from disk? This cannot be undone.");
  EXPECT_EQ(asked.type, GTK_MESSAGE_QUESTION);
  EXPECT_EQ(asked.responses, (std::vector<int>{GTK_RESPONSE_CANCEL, GTK_RESPONSE_OK}));
  EXPECT_EQ(asked.default_response, GTK_RESPONSE_CANCEL);
  GtkWidget* cancel = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  EXPECT_TRUE(run_until([&] { return gtk_window_get_focus(dialog) == cancel; }))
      << "the focus is not on Cancel";
  screenshot_screen(dialog, "page-dialog-delete.png");

  press_key(dialog, GDK_KEY_Return);
  ASSERT_TRUE(dialog_gone());
  // A deletion would have been asked for before this call, on the same command thread.
  ASSERT_EQ(wait_for(view(),
                     "await window.__KESTROVA_BRIDGE__.invoke('get_recent_files');"
                     "return true;",
                     "true"),
            "true");
  EXPECT_TRUE(fs::exists(talk));
  EXPECT_EQ(eval(view(), std::string("return !!") + kDeleteButton + ";"), "true");

  ASSERT_NO_FATAL_FAILURE(click_unwaited(kDeleteButton));
  dialog = dialog_shown();
  ASSERT_NE(dialog, nullptr);
  gtk_button_clicked(
      GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK)));
  ASSERT_TRUE(dialog_gone());
  EXPECT_TRUE(run_until([&] { return !fs::exists(talk); })) << "OK did not delete the file";
  EXPECT_EQ(wait_for(view(), std::string("return !") + kDeleteButton + ";", "true"), "true");
}

TEST_F(PageDialogsTest, ResetTellsItsFailureInAMessageDialog) {
  // A deck without embedded notes and without a sidecar file.
  ASSERT_NO_FATAL_FAILURE(present(deck("plain.html")));
  ASSERT_NO_FATAL_FAILURE(
      click_unwaited("document.querySelector(\"button[title='Reload notes from presentation']\")"));
  GtkWindow* dialog = dialog_shown();
  ASSERT_NE(dialog, nullptr);
  const Shown told = shown(dialog);
  EXPECT_EQ(told.text, "No embedded or sidecar notes found for this presentation.");
  EXPECT_EQ(told.type, GTK_MESSAGE_INFO);
  EXPECT_EQ(told.responses, (std::vector<int>{GTK_RESPONSE_OK}));
  screenshot_screen(dialog, "page-dialog-reset.png");

  press_key(dialog, GDK_KEY_Return);
  ASSERT_TRUE(dialog_gone());
  // The page's script went on: the presenter view answers again.
  EXPECT_EQ(eval(view(), "return location.pathname;"), "\"/present\"");
}

}  // namespace
}  // namespace kestrova::shell::testing
