// Closing the main window ends the program, also while another window (the audience window) is
// open: that window closes with it. Closing the other window leaves the main one running. The
// program that runs is this test program started again, which lands in the child's branch below.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ipc/dispatcher.hpp"
#include "shell/gtk/application.hpp"
#include "shell/gtk/context.hpp"
#include "shell/test_pages.hpp"
#include "support/processes.hpp"
#include "util/runtime.hpp"

namespace kestrova::shell::gtk {
namespace {

namespace fs = std::filesystem;

constexpr const char* kClose = "KESTROVA_LIFETIME_CLOSE";  // the label of the window to close
constexpr const char* kLog = "KESTROVA_LIFETIME_LOG";      // what the child did, line by line
// Set: the main page's thread is stuck for good before the close (as on a sound server gone).
constexpr const char* kStuck = "KESTROVA_LIFETIME_STUCK";

void log(const std::string& line) {
  std::ofstream(std::getenv(kLog), std::ios::app) << line << "\n";
}

Application* child_app = nullptr;
util::Runtime* child_runtime = nullptr;

// Every turn of the child's loop until both windows are shown, then the close; afterwards it
// notes, once, that the loop still runs without the closed window.
gboolean step(gpointer) {
  static bool opened = false;
  static bool closed = false;
  GtkShell& shell = child_app->shell();
  if (shell.window("main") == nullptr && !closed) return G_SOURCE_CONTINUE;
  if (!opened) {
    opened = true;
    boost::asio::co_spawn(
        child_runtime->runtime(),
        [&shell]() -> boost::asio::awaitable<void> {
          WindowSpec spec;
          spec.label = "audience";
          spec.title = "Kestrova \xE2\x80\x94 Audience";
          spec.width = 640;
          spec.height = 360;
          spec.url = "about:blank";
          auto made = co_await shell.create_window(std::move(spec));
          if (!made) log("no second window: " + made.error().text);
        },
        boost::asio::detached);
    return G_SOURCE_CONTINUE;
  }
  if (shell.window("audience") == nullptr && !closed) return G_SOURCE_CONTINUE;
  static bool ready = std::getenv(kStuck) == nullptr;  // to close
  if (!ready) {
    static bool asked = false;
    if (!asked) {
      asked = true;
      // The loop starts once the script has answered.
      webkit_web_view_evaluate_javascript(
          shell.web_view("main"), "setTimeout(() => { for (;;) {} }, 0); 'armed';", -1, nullptr,
          nullptr, nullptr,
          [](GObject* view, GAsyncResult* result, gpointer) {
            if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view),
                                                                             result, nullptr)) {
              g_object_unref(value);
              ready = true;
            }
          },
          nullptr);
    }
    return G_SOURCE_CONTINUE;
  }
  if (!closed) {
    closed = true;
    const char* label = std::getenv(kClose);
    log(std::string("closing ") + label);
    gtk_window_close(shell.window(label));
    return G_SOURCE_CONTINUE;
  }
  if (shell.window(std::getenv(kClose)) != nullptr) return G_SOURCE_CONTINUE;
  log("still running");
  // The test asked to close a window that does not end the program: end it here.
  std::_Exit(3);
}

// The child: the application over the test pages, run as the program runs it.
void run_if_child() {
  if (std::getenv(kClose) == nullptr) return;
  static util::Runtime runtime(1, 1);
  static ipc::Dispatcher dispatcher(ipc::CommandTable{}, runtime.commands(), runtime.runtime());
  static Application app(runtime);
  child_app = &app;
  child_runtime = &runtime;
  app.command_handler(dispatcher);
  auto context = build_context(testing::test_pages(), {});
  if (!context || !app.build(std::move(*context))) std::_Exit(90);
  g_timeout_add(10, &step, nullptr);
  app.run();
}

struct ChildRun {
  bool ended = false;  // the child ended by itself in time
  int status = -1;     // its exit status
  std::string log;
};

// Starts the child, which closes the window `label` (with its main page stuck first when
// `stuck`), and waits for it to end.
ChildRun run_child(const std::string& label, bool stuck = false) {
  const fs::path log_file =
      fs::temp_directory_path() / ("kestrova-lifetime-" + std::to_string(getpid()) + "-" + label);
  fs::remove(log_file);
  const pid_t child = fork();
  if (child == 0) {
    setenv(kClose, label.c_str(), 1);
    setenv(kLog, log_file.c_str(), 1);
    if (stuck) setenv(kStuck, "1", 1);
    if (const int quiet = open("/dev/null", O_WRONLY); quiet >= 0) dup2(quiet, STDOUT_FILENO);
    const std::string filter = "--gtest_filter=MainWindow.*";
    execl("/proc/self/exe", "shell_lifetime", filter.c_str(), nullptr);
    _exit(91);
  }
  ChildRun run;
  const test::ChildEnd end = test::wait_for_end(child, std::chrono::seconds(60));
  run.ended = end.in_time;
  run.status = end.status;
  std::ifstream in(log_file);
  run.log.assign(std::istreambuf_iterator<char>(in), {});
  fs::remove(log_file);
  return run;
}

TEST(MainWindow, ClosingItEndsTheProgramWithTheOtherWindowOpen) {
  run_if_child();
  const ChildRun run = run_child("main");
  EXPECT_TRUE(run.ended) << "the program was still running; it did: " << run.log;
  EXPECT_EQ(run.status, 0) << run.log;
  EXPECT_EQ(run.log, "closing main\n");
}

// The program's web processes, left to this process once the program has ended: how each one
// ended, as waitpid() words it, or nothing for one still running when the time was up.
struct Descendants {
  std::vector<int> ended;
  bool left = false;
};

Descendants reap_descendants(std::chrono::seconds bound) {
  Descendants found;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid > 0) {
      found.ended.push_back(status);
    } else if (pid < 0) {
      return found;  // none left
    } else if (std::chrono::steady_clock::now() >= deadline) {
      found.left = true;
      return found;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
}

// A page whose thread never comes back: the program ends its web process with itself, and the
// process neither stays behind nor ends on its own watchdog's abort.
TEST(MainWindow, ClosingItEndsTheWebProcessOfAStuckPage) {
  run_if_child();
  // The program's processes come to this process when the program ends.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  const ChildRun run = run_child("main", true);
  EXPECT_TRUE(run.ended) << run.log;
  EXPECT_EQ(run.status, 0) << run.log;
  const Descendants left = reap_descendants(std::chrono::seconds(60));
  EXPECT_FALSE(left.left) << "a process of the program outlived it";
  for (const int status : left.ended) {
    // Ended by itself, or by the program's SIGKILL; never by a signal of its own.
    EXPECT_TRUE(WIFEXITED(status) || (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
        << (WIFSIGNALED(status) ? strsignal(WTERMSIG(status)) : "stopped");
  }
}

TEST(MainWindow, ClosingTheOtherWindowLeavesTheProgramRunning) {
  run_if_child();
  const ChildRun run = run_child("audience");
  EXPECT_TRUE(run.ended) << run.log;
  EXPECT_EQ(run.status, 3) << run.log;
  EXPECT_EQ(run.log, "closing audience\nstill running\n");
}

}  // namespace
}  // namespace kestrova::shell::gtk
