#pragma once
// Processes for the tests of what a process id in a file name means: one that has ended, and
// children that keep running until the object goes, of this program or of another.
#include <sys/types.h>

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

}  // namespace kestrova::test
