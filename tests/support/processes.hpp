#pragma once
// Processes for the tests of what a process id in a file name means: one that has ended, and
// children that keep running until the object goes, of this program or of another; and waiting
// for a child program to end.
#include <sys/types.h>

#include <chrono>

namespace kestrova::test {

// The id of a child that has ended and been waited for, so that no process has it (until the
// system hands it out again, which takes a full turn of the process ids).
pid_t ended_process_id();

class RunningChild {
 public:
  enum class Program { this_one, another };
  // `this_one`: a fork of this test program that waits; `another`: a fork that has started
  // another program (sleep). Either is running once the constructor returns.
  explicit RunningChild(Program program);
  ~RunningChild();
  RunningChild(const RunningChild&) = delete;
  RunningChild& operator=(const RunningChild&) = delete;

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// How a child ended. It is waited for at most `bound`, which only keeps a program that never ends
// from holding the test for ever; one still running then is killed (SIGKILL) and waited for.
struct ChildEnd {
  bool in_time = false;  // it ended by itself within the bound
  int status = -1;       // its exit status; -1 when it did not exit
  int signal = 0;        // the signal that ended it; 0 when none did
};
ChildEnd wait_for_end(pid_t child, std::chrono::milliseconds bound);

}  // namespace kestrova::test
