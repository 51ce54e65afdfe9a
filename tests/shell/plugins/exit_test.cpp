// `plugin:process|exit` ends the process with the code once the main loop has handled the work
// already queued. The process that exits is this test program started again, which lands in
// the child's branch below.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/plugins.hpp"
#include "util/json.hpp"

namespace kestrova::shell::gtk {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

// The JSON arguments for the exit command. Their presence in the environment is what makes a
// started process take the child's branch.
constexpr const char* kArgs = "KESTROVA_EXIT_TEST_ARGS";
// The file the child's queued idle callback writes "ran" into, so the parent can tell the queued
// work ran before the exit.
constexpr const char* kQueued = "KESTROVA_EXIT_TEST_QUEUED";

// A table holding only the process plugin's commands, built the same way by the parent and the
// child.
ipc::CommandTable process_commands(GtkShell& shell) {
  ipc::CommandTable table;
  process_plugin(shell).commands(table);
  return table;
}

// The child: asks for the exit on its main thread with work already queued, then runs the loop.
void exit_if_child() {
  const char* args_json = std::getenv(kArgs);
  // Unset in the test program as first started: it returns and runs the test body.
  if (args_json == nullptr) return;
  set_main_thread();
  static GtkShell shell;
  const ipc::CommandTable table = process_commands(shell);
  // Queued before the exit is asked for; the parent's check fails unless this runs before the
  // process ends.
  g_idle_add(
      [](gpointer) -> gboolean {
        std::ofstream(std::getenv(kQueued)) << "ran";
        return G_SOURCE_REMOVE;
      },
      nullptr);
  // With "{}" the code key is absent; the case table expects status 0 for it.
  const json::object args = json::parse(args_json).as_object();
  const ipc::Outcome outcome = table.find("plugin:process|exit")->sync(ipc::Args(args, "exit"));
  // The exit command answers null at once and the end comes later from the loop. Any other answer
  // ends with 90, which no case expects.
  if (!outcome || util::to_json(*outcome) != "null") std::_Exit(90);
  // Each blocking iteration handles queued sources in turn; only the exit ends this loop.
  for (;;) g_main_context_iteration(nullptr, TRUE);
}

// Starts this program again, filtered to the ProcessExit tests, so the child reaches exit_if_child
// at the top of the first test. Returns the exit status, 91 when exec failed, or -1 when waitpid
// fails or a signal ended the child.
int run_child(const std::string& args_json, const fs::path& queued) {
  const pid_t child = fork();
  if (child == 0) {
    setenv(kArgs, args_json.c_str(), 1);
    setenv(kQueued, queued.c_str(), 1);
    if (const int quiet = open("/dev/null", O_WRONLY); quiet >= 0) dup2(quiet, STDOUT_FILENO);
    const std::string filter = "--gtest_filter=ProcessExit.*";
    execl("/proc/self/exe", "shell_plugins", filter.c_str(), nullptr);
    _exit(91);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(ProcessExit, EndsTheProcessWithItsCodeAfterQueuedWork) {
  exit_if_child();
  const struct {
    const char* args;
    int status;
  } cases[] = {{R"({"code":7})", 7}, {"{}", 0}, {R"({"code":255})", 255}};
  for (const auto& c : cases) {
    // The same path serves every case, so it is removed first and a "ran" left by an earlier case
    // cannot pass this one.
    const fs::path queued =
        fs::temp_directory_path() / ("kestrova-exit-" + std::to_string(getpid()));
    fs::remove(queued);
    EXPECT_EQ(run_child(c.args, queued), c.status) << c.args;
    std::ifstream in(queued);
    std::string ran((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(ran, "ran") << c.args << ": the queued work did not run before the exit";
    fs::remove(queued);
  }
}

// Refused while the arguments are checked, before any exit, so this runs safely in the test
// process itself.
TEST(ProcessExit, ABadCodeIsRefusedAndNothingEnds) {
  GtkShell shell;
  const ipc::CommandTable table = process_commands(shell);
  const json::object args{{"code", "1"}};
  const ipc::Outcome outcome =
      table.find("plugin:process|exit")->sync(ipc::Args(args, "plugin:process|exit"));
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().text,
            "invalid args `code` for command `plugin:process|exit`: invalid type: string \"1\", "
            "expected i32");
}

}  // namespace
}  // namespace kestrova::shell::gtk
