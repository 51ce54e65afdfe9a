// Starting `git --version` and the runner beneath it: found through PATH, no shell, nothing on
// standard input or output, the exit status decides.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "fake_home.hpp"
#include "installer/git_check.hpp"
#include "util/process.hpp"

namespace kestrova::installer {
namespace {

namespace fs = std::filesystem;
using testing::FakeHome;

// The whole file is read as bytes, so newlines written by the scripts survive for exact
// comparison.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class GitCheck : public ::testing::Test {
 protected:
  // Only scripts placed under home/bin by git() can be found.
  GitCheck() { home_.set_path((home_.home() / "bin").string()); }

  fs::path git(const std::string& body) { return home_.script("bin/git", body); }

  FakeHome home_;
};

TEST_F(GitCheck, AGitThatSucceeds) {
  const fs::path seen = home_.home() / "seen";
  // The script writes each argument followed by "|", so "--version|" proves exactly one argument
  // was passed.
  git("printf '%s|' \"$@\" > '" + seen.string() + "'; echo 'git version 2.39.5'; exit 0");
  EXPECT_TRUE(check_git_available());
  EXPECT_EQ(read(seen), "--version|");
}

TEST_F(GitCheck, AGitThatFails) {
  git("echo 'broken' >&2; exit 1");
  EXPECT_FALSE(check_git_available());
}

TEST_F(GitCheck, AGitEndedBySignal) {
  // The script kills itself with signal 9; a death by signal counts as unavailable.
  git("kill -9 $$");
  EXPECT_FALSE(check_git_available());
}

TEST_F(GitCheck, NoGitOnThePath) {
  fs::create_directories(home_.home() / "bin");
  EXPECT_FALSE(check_git_available());
}

TEST_F(GitCheck, AGitThatCannotBeExecuted) {
  ::chmod(git("exit 0").c_str(), 0644);
  EXPECT_FALSE(check_git_available());
}

TEST_F(GitCheck, TheSearchPathIsWalkedInOrder) {
  home_.script("first/git", "exit 1");
  git("exit 0");
  // The missing folder is skipped, and bin's git, which exits 0, is reached before first's, which
  // exits 1.
  home_.set_path((home_.home() / "missing").string() + ":" + (home_.home() / "bin").string() + ":" +
                 (home_.home() / "first").string());
  EXPECT_TRUE(check_git_available());
}

TEST_F(GitCheck, RunnerPassesArgumentsVerbatimWithoutAShell) {
  const fs::path seen = home_.home() / "seen";
  home_.script("bin/tool", "printf '%s|' \"$@\" > '" + seen.string() + "'");
  // Spaces, shell syntax, a variable and an empty string arrive unchanged, which only holds when
  // no shell is involved; the empty argument shows as the trailing "||".
  auto status = util::run_quietly("tool", {"a b", "; exit 3", "$HOME", "*", ""});
  ASSERT_TRUE(status) << status.error().text;
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(read(seen), "a b|; exit 3|$HOME|*||");
}

TEST_F(GitCheck, RunnerGivesTheChildNoInputAndDiscardsItsOutput) {
  const fs::path seen = home_.home() / "seen";
  home_.script(
      "bin/tool",
      "fds=$(for fd in 0 1 2; do /usr/bin/readlink /proc/$$/fd/$fd; done); echo \"$fds\" > '" +
          seen.string() + "'; /bin/cat; exit 4");
  auto status = util::run_quietly("tool", {});
  ASSERT_TRUE(status) << status.error().text;
  EXPECT_EQ(*status, 4);
  EXPECT_EQ(read(seen), "/dev/null\n/dev/null\n/dev/null\n");
}

TEST_F(GitCheck, RunnerFailures) {
  auto missing = util::run_quietly("no-such-tool", {});
  ASSERT_FALSE(missing);
  // A start that fails gives the system error text with its number, not an exit status.
  EXPECT_EQ(missing.error().text, "No such file or directory (os error 2)");

  home_.script("bin/tool", "kill -9 $$");
  auto killed = util::run_quietly("tool", {});
  ASSERT_FALSE(killed);
  // Death by a signal is an error with the signal number, not a status.
  EXPECT_EQ(killed.error().text, "terminated by signal 9");
}

}  // namespace
}  // namespace kestrova::installer
