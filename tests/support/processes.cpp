/*
 * Makes processes for tests: the id of one that has ended and been reaped, a child kept running
 * until its RunningChild is destroyed, and a bounded wait for a child's end. RunningChild's
 * constructor reads a close-on-exec pipe until end of file, so it returns once the child has
 * closed its write end, by exec of sleep, by exit, or by the explicit close before waiting; the
 * destructor kills and reaps it. wait_for_end waits through a pidfd, kills a child still running
 * at the bound, and reaps it either way.
 */
#include "support/processes.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace kestrova::test {

pid_t ended_process_id() {
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  // The child exits at once and the parent reaps it with waitpid, so no zombie keeps the id.
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

RunningChild::RunningChild(Program program) {
  // The pipe's write end closes when the child has started the other program (close-on-exec), or
  // is closed by the child of this program once it runs.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::close(fds[0]);
    if (program == Program::another) {
      ::execlp("sleep", "sleep", "600", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(fds[1]);
    // The fork of this program stays in pause until the destructor's SIGKILL.
    for (;;) ::pause();
  }
  ::close(fds[1]);
  char byte;
  // Nothing is ever written to the pipe; the loop only waits for read to return 0 or fail.
  while (::read(fds[0], &byte, 1) > 0) {
  }
  ::close(fds[0]);
}

RunningChild::~RunningChild() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

ChildEnd wait_for_end(pid_t child, std::chrono::milliseconds bound) {
  ChildEnd end;
  // A pidfd turns readable when the process ends, so poll waits for the end without reaping it; if
  // pidfd_open fails, in_time stays false and the child is killed at once.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  if (pidfd >= 0) {
    pollfd gone{pidfd, POLLIN, 0};
    end.in_time = ::poll(&gone, 1, static_cast<int>(bound.count())) == 1;
    ::close(pidfd);
  }
  if (!end.in_time) ::kill(child, SIGKILL);
  int status = 0;
  // waitpid reaps the child; if it does not return this child, status and signal keep -1 and 0.
  if (::waitpid(child, &status, 0) == child) {
    if (WIFEXITED(status)) end.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  }
  return end;
}

}  // namespace kestrova::test
