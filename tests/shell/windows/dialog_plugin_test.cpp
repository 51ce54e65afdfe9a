// The dialog plugin called from the main window's page: each message dialog opens modal to the
// main window with its title, text, kind and buttons, and the page's promise settles with what
// the button chosen here (through GTK) means; the open dialog answers the chosen paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

#include "harness.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace kestrova::shell::testing {
namespace {

namespace fs = std::filesystem;

// The labels of the dialog's buttons for the usual responses, in this order: No, Yes, Cancel, OK,
// Close.
std::vector<std::string> button_labels(GtkDialog* dialog) {
  // The order comes from this response list, not from the dialog's layout. A response with no
  // widget adds nothing, so a dialog with only OK yields {"_OK"}, and a button without a label
  // adds "".
  std::vector<std::string> labels;
  for (int response : {GTK_RESPONSE_NO, GTK_RESPONSE_YES, GTK_RESPONSE_CANCEL, GTK_RESPONSE_OK,
                       GTK_RESPONSE_CLOSE}) {
    GtkWidget* widget = gtk_dialog_get_widget_for_response(dialog, response);
    if (widget != nullptr && GTK_IS_BUTTON(widget)) {
      const char* label = gtk_button_get_label(GTK_BUTTON(widget));
      labels.emplace_back(label ? label : "");
    }
  }
  return labels;
}

// SetUp takes the harness as in the bridge tests, and a null harness ends the test before any call
// is started.
class DialogPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness_ = Harness::get();
    ASSERT_NE(harness_, nullptr);
  }

  // Starts the call in the page without waiting for it.
  void start(const std::string& name, const std::string& args) {
    // The global is reset first so that an answer left by the previous case is not read as this
    // one's. Unlike args, which is spliced in raw as JavaScript, the name is quoted inside the
    // script. The script returns null at once, and the promise handlers fill in the global later.
    const Script s = run_script(harness_->main_view(),
                                "window.__dialogAnswer = null;"
                                "window.__KESTROVA_BRIDGE__.invoke('" +
                                    name + "', " + args +
                                    ").then(v => { window.__dialogAnswer = {ok: true, value: v}; },"
                                    " e => { window.__dialogAnswer = {ok: false, value: e}; });"
                                    "return null;");
    ASSERT_TRUE(s.ok) << s.error;
  }

  // The settled outcome as JSON, or "null" while the call is pending.
  std::string answer() {
    // Pending reads as "null", while a call that settled with null reads as
    // {"ok":true,"value":null}, so a settled null answer is never mistaken for a pending call.
    const Script s = run_script(harness_->main_view(), "return window.__dialogAnswer;");
    EXPECT_TRUE(s.ok) << s.error;
    return s.json;
  }

  // Polls until the answer is no longer "null". If run_until gives up, "null" is returned, and the
  // caller's comparison then fails with it.
  std::string wait_answer() {
    std::string got = "null";
    run_until([&] { return (got = answer()) != "null"; });
    return got;
  }

  Harness* harness_ = nullptr;
};

// Each row gives the command, its arguments, the title, text, message type and button labels the
// dialog should show, the response sent here and the page's outcome. Without kind the type is
// INFO. Closing the window answers ask with false, and message answers null.
TEST_F(DialogPluginTest, MessageDialogsShowTheirButtonsAndAnswerTheChoice) {
  const struct {
    const char* command;
    const char* args;
    const char* title;
    const char* message;
    GtkMessageType type;
    std::vector<std::string> buttons;
    int response;  // what the user does
    const char* outcome;
  } cases[] = {
      {"plugin:dialog|ask",
       "{message: 'Delete the deck?', title: 'Ask Yes', kind: 'warning'}",
       "Ask Yes",
       "Delete the deck?",
       GTK_MESSAGE_WARNING,
       {"_No", "_Yes"},
       GTK_RESPONSE_YES,
       R"({"ok":true,"value":true})"},
      {"plugin:dialog|ask",
       "{message: 'Delete the deck?', title: 'Ask No'}",
       "Ask No",
       "Delete the deck?",
       GTK_MESSAGE_INFO,
       {"_No", "_Yes"},
       GTK_RESPONSE_NO,
       R"({"ok":true,"value":false})"},
      // Closed with the window's close button or Escape.
      {"plugin:dialog|ask",
       "{message: 'Delete the deck?', title: 'Ask Closed'}",
       "Ask Closed",
       "Delete the deck?",
       GTK_MESSAGE_INFO,
       {"_No", "_Yes"},
       GTK_RESPONSE_DELETE_EVENT,
       R"({"ok":true,"value":false})"},
      {"plugin:dialog|confirm",
       "{message: 'Replace it?', title: 'Confirm OK', kind: 'info'}",
       "Confirm OK",
       "Replace it?",
       GTK_MESSAGE_INFO,
       {"_Cancel", "_OK"},
       GTK_RESPONSE_OK,
       R"({"ok":true,"value":true})"},
      {"plugin:dialog|confirm",
       "{message: 'Replace it?', title: 'Confirm Cancel'}",
       "Confirm Cancel",
       "Replace it?",
       GTK_MESSAGE_INFO,
       {"_Cancel", "_OK"},
       GTK_RESPONSE_CANCEL,
       R"({"ok":true,"value":false})"},
      {"plugin:dialog|message",
       "{message: 'It failed.', title: 'Message', kind: 'error'}",
       "Message",
       "It failed.",
       GTK_MESSAGE_ERROR,
       {"_OK"},
       GTK_RESPONSE_OK,
       R"({"ok":true,"value":null})"},
  };
  // Titles differ from case to case, so visible_window cannot find the dialog left by an earlier
  // case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    start(c.command, c.args);
    GtkWindow* dialog = nullptr;
    ASSERT_TRUE(run_until(
        [&] { return (dialog = visible_window(GTK_TYPE_MESSAGE_DIALOG, c.title)) != nullptr; }));
    // Checked before any response is sent, to show that the call waits for the user.
    EXPECT_EQ(answer(), "null") << "answered while the dialog is open";
    EXPECT_EQ(gtk_window_get_transient_for(dialog), harness_->shell().window("main"));
    EXPECT_TRUE(gtk_window_get_modal(dialog));
    gchar* text = nullptr;
    GtkMessageType type = GTK_MESSAGE_OTHER;
    // g_object_get hands back a copy of the text, which is freed with g_free, while the enum is
    // written straight into type.
    g_object_get(dialog, "text", &text, "message-type", &type, nullptr);
    EXPECT_STREQ(text, c.message);
    g_free(text);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(button_labels(GTK_DIALOG(dialog)), c.buttons);

    // gtk_dialog_response acts as if the user had chosen the button, and GTK_RESPONSE_DELETE_EVENT
    // stands for closing the window.
    gtk_dialog_response(GTK_DIALOG(dialog), c.response);
    EXPECT_EQ(wait_answer(), c.outcome);
    EXPECT_TRUE(
        run_until([&] { return visible_window(GTK_TYPE_MESSAGE_DIALOG, c.title) == nullptr; }));
  }
}

// No dialog is looked for here; the page's outcome is only the rejection text for the first bad
// field: a missing message, an unknown kind and a non-boolean multiple.
TEST_F(DialogPluginTest, BadArgumentsAreRefusedWithoutADialog) {
  const struct {
    const char* command;
    const char* args;
    const char* outcome;
  } cases[] = {
      {"plugin:dialog|ask", "{title: 'No text'}",
       R"({"ok":false,"value":"invalid args `message` for command `plugin:dialog|ask`: command plugin:dialog|ask missing required key message"})"},
      {"plugin:dialog|message", "{message: 'x', kind: 'fatal'}",
       R"({"ok":false,"value":"invalid args `kind` for command `plugin:dialog|message`: unknown variant `fatal`, expected one of `info`, `warning`, `error`"})"},
      {"plugin:dialog|open", "{options: {multiple: 'yes'}}",
       R"({"ok":false,"value":"invalid args `multiple` for command `plugin:dialog|open`: invalid type: string \"yes\", expected a boolean"})"},
  };
  for (const auto& c : cases) {
    start(c.command, c.args);
    EXPECT_EQ(wait_answer(), c.outcome) << c.command;
  }
}

// mkdtemp fills in XXXXXX in place, so pattern then holds the made folder. canonical resolves any
// symlink in the temporary path, because the paths below are compared exactly with those the
// chooser reports.
TEST_F(DialogPluginTest, OpenDialogAnswersTheChosenPathsOrNull) {
  std::string pattern = (fs::temp_directory_path() / "open-dialog-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = fs::canonical(pattern);
  // The folder holds just these two files, so selecting everything in it selects exactly both.
  for (const char* name : {"one.html", "two.html"}) std::ofstream(root / name) << "<html></html>";

  // choose is listed in sorted order because the selection is sorted before comparing. An outcome
  // is a single path string, an array of paths when multiple is true, or null on cancel.
  const struct {
    const char* title;
    const char* options;
    GtkFileChooserAction action;
    bool multiple;
    std::vector<fs::path> choose;  // empty: cancel
    std::string outcome;
  } cases[] = {
      {"Open One",
       "{title: 'Open One', filters: [{name: 'Decks', extensions: ['html']}]}",
       GTK_FILE_CHOOSER_ACTION_OPEN,
       false,
       {root / "one.html"},
       R"({"ok":true,"value":")" + (root / "one.html").string() + R"("})"},
      {"Open Several",
       "{title: 'Open Several', multiple: true}",
       GTK_FILE_CHOOSER_ACTION_OPEN,
       true,
       {root / "one.html", root / "two.html"},
       R"({"ok":true,"value":[")" + (root / "one.html").string() + R"(",")" +
           (root / "two.html").string() + R"("]})"},
      {"Open Folder",
       "{title: 'Open Folder', directory: true}",
       GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
       false,
       {root},
       R"({"ok":true,"value":")" + root.string() + R"("})"},
      {"Open Cancelled",
       "{title: 'Open Cancelled'}",
       GTK_FILE_CHOOSER_ACTION_OPEN,
       false,
       {},
       R"({"ok":true,"value":null})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // The open command takes its settings under options, so each case's options are wrapped.
    start("plugin:dialog|open", std::string("{options: ") + c.options + "}");
    GtkWindow* dialog = nullptr;
    ASSERT_TRUE(run_until([&] {
      return (dialog = visible_window(GTK_TYPE_FILE_CHOOSER_DIALOG, c.title)) != nullptr;
    }));
    EXPECT_EQ(gtk_window_get_transient_for(dialog), harness_->shell().window("main"));
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    EXPECT_EQ(gtk_file_chooser_get_action(chooser), c.action);
    // GTK returns a gboolean, so it is cast to bool for comparing with the row.
    EXPECT_EQ(static_cast<bool>(gtk_file_chooser_get_select_multiple(chooser)), c.multiple);
    // Only the case whose options name filters is checked, and it must have exactly one filter,
    // called Decks. g_slist_free frees the list, not the filters, which stay with the chooser.
    if (std::string(c.options).find("filters") != std::string::npos) {
      GSList* filters = gtk_file_chooser_list_filters(chooser);
      ASSERT_EQ(g_slist_length(filters), 1u);
      EXPECT_STREQ(gtk_file_filter_get_name(GTK_FILE_FILTER(filters->data)), "Decks");
      g_slist_free(filters);
    }
    // An empty choice cancels, which the page sees as null.
    if (c.choose.empty()) {
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    } else {
      // Accepting the folder dialog with nothing selected chooses the folder shown.
      gtk_file_chooser_set_current_folder(chooser, root.c_str());
      // The dialog takes the folder once it has read its details in the background. Until then a
      // file asked for elsewhere starts another change of folder, which cancels the one under
      // way: asked on every turn of the loop, as on a loaded machine, it never gets there.
      const auto shown_folder = [&] {
        gchar* folder = gtk_file_chooser_get_current_folder(chooser);
        const fs::path shown = folder != nullptr ? folder : "";
        g_free(folder);
        return shown;
      };
      // Only the folder is read while waiting; the file is selected afterwards, once the folder is
      // shown.
      ASSERT_TRUE(run_until([&] { return shown_folder() == root; }))
          << "timed out waiting for the dialog to show " << root << "; it shows " << shown_folder();
      // The folder's files load in the background: a file asked for now is selected once listed.
      if (!c.multiple && c.action == GTK_FILE_CHOOSER_ACTION_OPEN)
        gtk_file_chooser_select_filename(chooser, c.choose.front().c_str());
      // gtk_file_chooser_get_filenames returns newly allocated strings; they are copied into paths
      // and then freed together with the list.
      auto selected = [&] {
        std::vector<fs::path> paths;
        GSList* names = gtk_file_chooser_get_filenames(chooser);
        for (GSList* it = names; it != nullptr; it = it->next)
          paths.emplace_back(static_cast<const char*>(it->data));
        g_slist_free_full(names, g_free);
        return paths;
      };
      std::vector<fs::path> got;
      // The selection is sorted so that the order of listing does not matter; for example,
      // {two.html, one.html} becomes {one.html, two.html} and then equals the row.
      EXPECT_TRUE(run_until([&] {
        // Selects what is listed so far; the folder holds just the files chosen.
        if (c.multiple) gtk_file_chooser_select_all(chooser);
        got = selected();
        std::sort(got.begin(), got.end());
        return got == c.choose;
      })) << "timed out waiting for the dialog to select what the test chose; it selected "
          << got.size() << (got.empty() ? "" : ", the first " + got.front().string());
      // Accepting only after the selection matches makes the answer the paths the test chose.
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    }
    // The dialog must be gone before the next case starts looking for its own.
    EXPECT_EQ(wait_answer(), c.outcome);
    EXPECT_TRUE(run_until(
        [&] { return visible_window(GTK_TYPE_FILE_CHOOSER_DIALOG, c.title) == nullptr; }));
  }
  // The error_code form keeps a failed removal from throwing out of the test.
  std::error_code ec;
  fs::remove_all(root, ec);
}

// The panel proposes a bare file name: the dialog opens in the home folder, not in the folder the
// program was started from, and the next one of the run where the last one saved.
TEST_F(DialogPluginTest, SaveDialogOpensAtHomeThenWhereTheLastOneSaved) {
  // Two folders under one temporary root: home stands in as HOME, and exports is where the user
  // saves.
  std::string pattern = (fs::temp_directory_path() / "save-dialog-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = fs::canonical(pattern);
  const fs::path home = root / "home", exports = root / "exports";
  fs::create_directories(home);
  fs::create_directories(exports);
  // If the program had been started from home, opening there would not show that the dialog
  // follows HOME rather than the working folder.
  ASSERT_NE(fs::current_path(), home);
  // The value from getenv may not stay valid after setenv, so it is copied before HOME is changed.
  const char* saved_home = std::getenv("HOME");
  const std::optional<std::string> earlier_home =
      saved_home ? std::optional<std::string>(saved_home) : std::nullopt;
  ::setenv("HOME", home.c_str(), 1);

  // A bare file name is given as defaultPath. EXPECT is used in this lambda because ASSERT cannot
  // return a value; a missing dialog instead yields null, which the caller asserts against.
  const auto show = [&](const char* title, const char* name) {
    start("plugin:dialog|save", std::string("{options: {title: '") + title + "', defaultPath: '" +
                                    name + "', filters: [{name: 'Audio', extensions: ['webm']}]}}");
    GtkWindow* dialog = nullptr;
    EXPECT_TRUE(run_until(
        [&] { return (dialog = visible_window(GTK_TYPE_FILE_CHOOSER_DIALOG, title)) != nullptr; }));
    return dialog ? GTK_FILE_CHOOSER(dialog) : nullptr;
  };
  // Both helpers copy the string GTK allocated, then free it, and give an empty value when GTK
  // returns null.
  const auto shown_folder = [](GtkFileChooser* chooser) {
    gchar* folder = gtk_file_chooser_get_current_folder(chooser);
    const fs::path shown = folder != nullptr ? folder : "";
    g_free(folder);
    return shown;
  };
  const auto shown_name = [](GtkFileChooser* chooser) {
    gchar* name = gtk_file_chooser_get_current_name(chooser);
    const std::string shown = name != nullptr ? name : "";
    g_free(name);
    return shown;
  };

  // The first dialog of the run must open at the HOME just set, with the proposed name filled in.
  GtkFileChooser* first = show("Save First", "slide-3.webm");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(gtk_file_chooser_get_action(first), GTK_FILE_CHOOSER_ACTION_SAVE);
  EXPECT_TRUE(run_until([&] { return shown_folder(first) == home; }))
      << "it shows " << shown_folder(first);
  EXPECT_TRUE(run_until([&] { return shown_name(first) == "slide-3.webm"; }))
      << "it names " << shown_name(first);
  // The user goes elsewhere and saves.
  gtk_file_chooser_set_current_folder(first, exports.c_str());
  // Accepting before the folder change has taken effect could save in home instead of exports.
  ASSERT_TRUE(run_until([&] { return shown_folder(first) == exports; }))
      << "it shows " << shown_folder(first);
  gtk_dialog_response(GTK_DIALOG(first), GTK_RESPONSE_ACCEPT);
  // The answer joins the folder the user went to with the proposed name: exports/slide-3.webm.
  EXPECT_EQ(wait_answer(),
            R"({"ok":true,"value":")" + (exports / "slide-3.webm").string() + R"("})");

  // The second dialog opens where the last one saved, exports, with its own proposed name.
  GtkFileChooser* second = show("Save Second", "slide-4.webm");
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(run_until([&] { return shown_folder(second) == exports; }))
      << "it shows " << shown_folder(second);
  EXPECT_TRUE(run_until([&] { return shown_name(second) == "slide-4.webm"; }))
      << "it names " << shown_name(second);
  // Cancelling answers null, and the dialog has to close before HOME is restored.
  gtk_dialog_response(GTK_DIALOG(second), GTK_RESPONSE_CANCEL);
  EXPECT_EQ(wait_answer(), R"({"ok":true,"value":null})");
  EXPECT_TRUE(run_until(
      [&] { return visible_window(GTK_TYPE_FILE_CHOOSER_DIALOG, "Save Second") == nullptr; }));

  // HOME is set back to its earlier value, or removed if there was none.
  if (earlier_home) {
    ::setenv("HOME", earlier_home->c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
}  // namespace kestrova::shell::testing
