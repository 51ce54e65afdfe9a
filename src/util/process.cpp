#include "util/process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "util/files.hpp"

extern char** environ;

namespace kestrova::util {

namespace {

// The mark in the environment of a process started by replace_process().
constexpr const char* kReplacedName = "KESTROVA_REPLACED_PROCESS";
constexpr std::string_view kReplacedPrefix = "KESTROVA_REPLACED_PROCESS=";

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

// The child gets the standard streams only: a descriptor of this process left open (a listening
// socket of the local server, a connection) would outlive it in the child.
int only_standard_streams(SpawnSetup& setup) {
  return ::posix_spawn_file_actions_addclosefrom_np(setup.actions(), 3);
}

// The argument list as exec and spawn take it: `first` when given, then `arguments`, then null.
std::vector<char*> argument_vector(const std::vector<std::string>& arguments,
                                   const std::string* first = nullptr) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  if (first != nullptr) argv.push_back(const_cast<char*>(first->c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

Result<pid_t> spawn(const std::string& program, const std::vector<std::string>& arguments,
                    SpawnSetup& setup) {
  std::vector<char*> argv = argument_vector(arguments, &program);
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
  if (error == 0) error = only_standard_streams(setup);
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
  int error = only_standard_streams(setup);
  if (error == 0) error = reset_signals(setup);
  if (error != 0) return fail(os_error_text(error));
  auto child = spawn(program, arguments, setup);
  if (!child) return child.error();
  std::thread([pid = *child] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return {};
}

Error replace_process(const std::string& executable, const std::vector<std::string>& arguments) {
  std::vector<char*> argv = argument_vector(arguments);
  // This environment with the mark: setenv() is not safe while other threads may read it.
  std::string mark(kReplacedPrefix);
  mark.push_back('1');
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!std::string_view(*entry).starts_with(kReplacedPrefix)) envp.push_back(*entry);
  }
  envp.push_back(mark.data());
  envp.push_back(nullptr);
  ::execve(executable.c_str(), argv.data(), envp.data());
  return fail(os_error_text(errno));
}

void close_inherited_descriptors() {
  if (std::getenv(kReplacedName) == nullptr) return;
  ::unsetenv(kReplacedName);
  if (::close_range(3, ~0U, 0) == 0) return;
  const long limit = ::sysconf(_SC_OPEN_MAX);
  for (long fd = 3; fd < limit; ++fd) ::close(static_cast<int>(fd));
}

}  // namespace kestrova::util
