#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "shell/gtk/gtk_shell.hpp"

namespace kestrova::shell::gtk {
namespace {

constexpr const char* kMarker = "KESTROVA_RESTART_TEST_REPORT";

// The restarted process: this same test program with the same arguments, which lands here again
// and reports instead of restarting.
void report_if_restarted() {
  const char* report = std::getenv(kMarker);
  if (report == nullptr) return;
  std::string seen = "restarted";
  for (int fd = 3; fd < 64; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) seen += " fd" + std::to_string(fd);
  }
  std::ofstream(report) << seen;
  std::_Exit(0);
}

TEST(Restart, ReplacesTheProcessWithAFreshStartAndNoInheritedDescriptors) {
  report_if_restarted();
  char path[] = "/tmp/kestrova-restart-XXXXXX";
  const int file = mkstemp(path);
  ASSERT_GE(file, 0);
  close(file);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv(kMarker, path, 1);
    // A socket of the running process (as the local server's would be) must not survive.
    socket(AF_INET, SOCK_STREAM, 0);
    GtkShell shell;
    shell.restart();
    _exit(3);  // exec failed
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::ifstream in(path);
  std::string report((std::istreambuf_iterator<char>(in)), {});
  unlink(path);
  EXPECT_EQ(report, "restarted");
}

}  // namespace
}  // namespace kestrova::shell::gtk
