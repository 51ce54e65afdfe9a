/*
 * Runs a step in a forked child after setting a resource limit there, and brings the text the step
 * returns back to the parent through a pipe. in_child does the fork, the pipe and the wait; each
 * public function only supplies the lambda that sets its limit. That lambda runs in the child
 * before the step, so the test process keeps its own limits. A child that ends by a signal or does
 * not exit normally gives a short description instead of its text.
 */
#include "support/file_limit.hpp"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// Set when AddressSanitizer is on, detected through GCC's macro or Clang's __has_feature; it only
// decides whether the memory limit is applied.
#define KESTROVA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTROVA_TEST_ASAN 1
#endif
#endif

namespace kestrova::test {

namespace {

// Runs `limit` and then `body` in a forked child.
std::string in_child(const std::function<void()>& limit, const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    ::close(fds[0]);
    limit();
    // Standard error goes to /dev/null after the limit is set and before the step runs, so the
    // step's messages stay out of the test's output.
    if (std::freopen("/dev/null", "w", stderr) == nullptr) ::_exit(1);
    const std::string out = body();
    (void)!::write(fds[1], out.data(), out.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buffer[512];
  // The parent closed its own write end first, so read returns 0 once the child has exited; the
  // answer may arrive in several pieces of up to 512 bytes.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal, such as SIGXFSZ at the file limit, is reported as such and whatever
  // it had written is dropped.
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  if (!WIFEXITED(status)) return "child did not exit";
  return out;
}

}  // namespace

std::string in_child_with_file_limit(std::size_t bytes, const std::function<std::string()>& body) {
  return in_child(
      [bytes] {
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of ending the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      },
      body);
}

std::string in_child_killed_at_file_limit(std::size_t bytes,
                                          const std::function<std::string()>& body) {
  return in_child(
      [bytes] {
        std::signal(SIGXFSZ, SIG_DFL);
        // A zero core size keeps the killed child from writing a core file.
        const rlimit no_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &no_core);
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      },
      body);
}

std::string in_child_with_memory_limit(std::size_t bytes,
                                       const std::function<std::string()>& body) {
  return in_child(
      [bytes] {
#ifndef KESTROVA_TEST_ASAN
        // RLIMIT_AS counts the whole address space, including mappings the step never touches.
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_AS, &limit);
#else
        (void)bytes;
#endif
      },
      body);
}

}  // namespace kestrova::test
