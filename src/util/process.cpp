#include "util/process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <thread>

#include "util/files.hpp"

extern char** environ;

namespace kestrova::util {

namespace {

// The file actions and attributes of one spawn, released however it ends.
class SpawnSetup {
 public:
  SpawnSetup() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attributes_);
  }
  ~SpawnSetup() {
    ::posix_spawn_file_actions_destroy(&actions_);
    ::posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  posix_spawn_file_actions_t* actions() { return &actions_; }
  posix_spawnattr_t* attributes() { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// The child starts with the default signal dispositions and mask, whatever this process set.
int reset_signals(SpawnSetup& setup) {
  sigset_t all;
  sigset_t none;
  sigfillset(&all);
  sigemptyset(&none);
  int error = ::posix_spawnattr_setsigdefault(setup.attributes(), &all);
  if (error == 0) error = ::posix_spawnattr_setsigmask(setup.attributes(), &none);
  if (error == 0)
    error = ::posix_spawnattr_setflags(setup.attributes(),
                                       POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  return error;
}

Result<pid_t> spawn(const std::string& program, const std::vector<std::string>& arguments,
                    SpawnSetup& setup) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t child = 0;
  const int error = ::posix_spawnp(&child, program.c_str(), setup.actions(), setup.attributes(),
                                   argv.data(), environ);
  if (error != 0) return fail(os_error_text(error));
  return child;
}

}  // namespace

Result<int> run_quietly(const std::string& program, const std::vector<std::string>& arguments) {
  SpawnSetup setup;
  int error = ::posix_spawn_file_actions_addopen(setup.actions(), 0, "/dev/null", O_RDONLY, 0);
  if (error == 0)
    error = ::posix_spawn_file_actions_addopen(setup.actions(), 1, "/dev/null", O_WRONLY, 0);
  if (error == 0) error = ::posix_spawn_file_actions_adddup2(setup.actions(), 1, 2);
  if (error == 0) error = reset_signals(setup);
  if (error != 0) return fail(os_error_text(error));

  auto child = spawn(program, arguments, setup);
  if (!child) return child.error();

  int status = 0;
  while (::waitpid(*child, &status, 0) < 0) {
    if (errno != EINTR) return fail(os_error_text(errno));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return fail("terminated by signal " + std::to_string(WTERMSIG(status)));
}

Result<> start_detached(const std::string& program, const std::vector<std::string>& arguments) {
  SpawnSetup setup;
  if (const int error = reset_signals(setup); error != 0) return fail(os_error_text(error));
  auto child = spawn(program, arguments, setup);
  if (!child) return child.error();
  std::thread([pid = *child] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

}  // namespace kestrova::util
