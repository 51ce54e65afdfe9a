// `plugin:opener|reveal_item_in_dir` is the shell's reveal_in_folder: with no file manager on the
// session bus (a private one, dbus-run-session), the item's folder is opened with the default
// handler for folders, here a script that records what it was given.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/plugins.hpp"
#include "support/folder_recorder.hpp"
#include "util/json.hpp"

namespace kestrova::shell::gtk {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using namespace std::chrono_literals;

TEST(OpenerReveal, WithoutFileManagerOpensTheFolder) {
  // The private bus is what leaves no file manager to answer, so the folder falls to the default
  // handler.
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr)
    GTEST_SKIP() << "needs a session bus: run under dbus-run-session";
  std::string pattern = (fs::temp_directory_path() / "opener-reveal-XXXXXX").string();
  // mkdtemp rewrites the XXXXXX in place, hence the writable buffer.
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  // The canonical path is what the recorded argument is compared against below.
  const fs::path root = fs::canonical(pattern);
  const test::FolderRecorder recorder(root);
  const fs::path folder = root / "decks";
  fs::create_directories(folder);
  std::ofstream(folder / "talk.html") << "<html></html>";

  GtkShell shell;
  ipc::CommandTable table;
  opener_plugin(shell, {}).commands(table);
  const ipc::CommandTable::Entry* reveal = table.find("plugin:opener|reveal_item_in_dir");
  // Both the entry and its synchronous handler must be there before sync is called.
  ASSERT_TRUE(reveal && reveal->sync);

  const json::object args{{"path", (folder / "talk.html").string()}};
  const ipc::Outcome outcome = reveal->sync(ipc::Args(args, "plugin:opener|reveal_item_in_dir"));
  ASSERT_TRUE(outcome) << outcome.error().text;
  EXPECT_EQ(util::to_json(*outcome), "null");
  const std::string got = recorder.wait_for_arguments();
  // The handler may be given the folder as a file URI or as a plain path; either is accepted, each
  // with the trailing newline.
  EXPECT_TRUE(got == "file://" + folder.string() + "\n" || got == folder.string() + "\n") << got;

  const json::object none;
  // An empty object: the missing path key is refused with an error naming the key and the command.
  const ipc::Outcome missing = reveal->sync(ipc::Args(none, "plugin:opener|reveal_item_in_dir"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text,
            "invalid args `path` for command `plugin:opener|reveal_item_in_dir`: command "
            "plugin:opener|reveal_item_in_dir missing required key path");
  // The error_code overload keeps a failed cleanup from throwing at the end of the test.
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
}  // namespace kestrova::shell::gtk
