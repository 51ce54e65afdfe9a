#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "shell/gtk/gtk_shell.hpp"
#include "util/process.hpp"

namespace kestrova::shell::gtk {
namespace {

constexpr const char* kMarker = "KESTROVA_RESTART_TEST_REPORT";

// The restarted process: this same test program with the same arguments, which lands here again
// and reports instead of restarting, after the first step of the application's main().
void report_if_restarted() {
  const char* report = std::getenv(kMarker);
  if (report == nullptr) return;
  util::close_inherited_descriptors();
  std::string seen = "restarted";
  for (int fd = 3; fd < 64; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) seen += " fd" + std::to_string(fd);
  }
  std::ofstream(report) << seen;
  std::_Exit(0);
}

// Forks a child that runs `before` and then restarts; the restarted image's report.
std::string restart_report(const std::function<void()>& before) {
  char path[] = "/tmp/kestrova-restart-XXXXXX";
  const int file = mkstemp(path);
  EXPECT_GE(file, 0);
  if (file < 0) return "";
  close(file);
  const pid_t child = fork();
  EXPECT_GE(child, 0);
  if (child == 0) {
    setenv(kMarker, path, 1);
    before();
    GtkShell shell;
    shell.restart();
    _exit(3);  // exec failed
  }
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::ifstream in(path);
  std::string report((std::istreambuf_iterator<char>(in)), {});
  unlink(path);
  return report;
}

TEST(Restart, ReplacesTheProcessWithAFreshStartAndNoInheritedDescriptors) {
  report_if_restarted();
  // A socket of the running process (as the local server's would be) must not survive.
  EXPECT_EQ(restart_report([] { socket(AF_INET, SOCK_STREAM, 0); }), "restarted");
}

TEST(Restart, DescriptorsOpenedByOtherThreadsMeanwhileDoNotSurvive) {
  report_if_restarted();
  // Another thread opens a socket without close-on-exec over and over while the restart runs.
  EXPECT_EQ(restart_report([] {
              static std::atomic<bool> opening{false};
              std::thread([] {
                for (int previous = -1;;) {
                  const int fd = socket(AF_INET, SOCK_STREAM, 0);
                  if (previous >= 0) close(previous);
                  previous = fd;
                  opening = true;
                }
              }).detach();
              // The restart starts once the thread is at it.
              while (!opening) std::this_thread::yield();
            }),
            "restarted");
}

}  // namespace
}  // namespace kestrova::shell::gtk
