// The file and folder pickers in real GTK dialogs: the open_file and pick_folder commands show
// their dialog with its title and filter over the main window, and a cancelled dialog answers null.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/json/object.hpp>

#include <atomic>
#include <optional>

#include "harness.hpp"
#include "library/library_commands.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "util/json.hpp"

namespace kestrova::shell::testing {
namespace {

bool filter_takes(GtkFileFilter* filter, const char* name) {
  GtkFileFilterInfo info{};
  info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
  info.display_name = name;
  return gtk_file_filter_filter(filter, &info);
}

TEST(DialogsTest, ShownWithTitleAndFilterAndCancelAnswersNull) {
  Harness* harness = Harness::get();
  ASSERT_NE(harness, nullptr);
  // A fresh table holding only the picker commands, bound to the harness's shell, so the commands
  // are called directly and not through a page.
  ipc::CommandTable table;
  library::register_picker_commands(table, &harness->shell());

  const struct {
    const char* command;
    const char* title;
    GtkFileChooserAction action;
    bool html_filter;
  } cases[] = {
      {"open_file", "Open HTML Presentation", GTK_FILE_CHOOSER_ACTION_OPEN, true},
      {"pick_folder", "Select Presentation Folder", GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, false},
  };
  for (const auto& c : cases) {
    // Both commands must be async entries, because the test starts them as coroutines and answers
    // while they wait.
    const ipc::CommandTable::Entry* entry = table.find(c.command);
    ASSERT_TRUE(entry && entry->async) << c.command;
    const boost::json::object no_args;
    const ipc::Args args(no_args, c.command);
    std::optional<ipc::Outcome> outcome;
    std::atomic<bool> answered{false};
    // The command runs on the harness's runtime. Because the completion handler writes the flag
    // and the polling loop reads it, the flag is atomic. wake_main_loop prompts the loop to check
    // again, and the exception_ptr is ignored.
    boost::asio::co_spawn(harness->runtime().runtime(), entry->async(args),
                          [&](std::exception_ptr, ipc::Outcome o) {
                            outcome = std::move(o);
                            answered = true;
                            wake_main_loop();
                          });

    GtkWindow* dialog = nullptr;
    ASSERT_TRUE(run_until([&] {
      return (dialog = visible_window(GTK_TYPE_FILE_CHOOSER_DIALOG, c.title)) != nullptr;
    })) << c.command
        << ": no dialog titled " << c.title;
    // The command must still be waiting while its dialog is shown.
    EXPECT_FALSE(answered.load()) << c.command << " answered while its dialog is open";
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    EXPECT_EQ(gtk_file_chooser_get_action(chooser), c.action) << c.command;
    EXPECT_FALSE(gtk_file_chooser_get_select_multiple(chooser)) << c.command;
    EXPECT_EQ(gtk_window_get_transient_for(dialog), harness->shell().window("main"));

    // Only open_file has the HTML filter; pick_folder has none. In both cases the list, though not
    // the filters, is freed afterwards.
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    if (c.html_filter) {
      ASSERT_EQ(g_slist_length(filters), 1u) << c.command;
      auto* filter = GTK_FILE_FILTER(filters->data);
      EXPECT_STREQ(gtk_file_filter_get_name(filter), "HTML Files");
      EXPECT_TRUE(filter_takes(filter, "deck.html"));
      EXPECT_TRUE(filter_takes(filter, "deck.htm"));
      EXPECT_FALSE(filter_takes(filter, "deck.txt"));
      EXPECT_FALSE(filter_takes(filter, "deck.html.bak"));
    } else {
      EXPECT_EQ(g_slist_length(filters), 0u) << c.command;
    }
    g_slist_free(filters);

    gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    ASSERT_TRUE(run_until([&] { return answered.load(); })) << c.command << " never answered";
    // The outcome must exist and hold a success before it is turned into JSON; a cancelled picker
    // gives null.
    ASSERT_TRUE(outcome && *outcome) << c.command;
    EXPECT_EQ(util::to_json(**outcome), "null") << c.command;
    EXPECT_TRUE(run_until([&] {
      return visible_window(GTK_TYPE_FILE_CHOOSER_DIALOG, c.title) == nullptr;
    })) << c.command;
  }
}

}  // namespace
}  // namespace kestrova::shell::testing
