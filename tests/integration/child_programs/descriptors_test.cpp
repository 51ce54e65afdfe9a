// What a program started by a command inherits while a presentation is running with a page
// connected: only the standard streams. The server's own sockets are close-on-exec besides, so
// that nothing else that starts a program can hand them on either.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "commands.hpp"
#include "integration/server/harness.hpp"
#include "support/descriptors.hpp"
#include "support/scratch_env.hpp"

namespace kestrova::server::testing {
namespace {

namespace fs = std::filesystem;

// The local port of a socket descriptor, or 0 when it is none of ours.
std::uint16_t local_port(int fd) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
  if (address.sin_family != AF_INET) return 0;
  return ntohs(address.sin_port);
}

class ChildProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every command of the application, over the harness's session.
    harness_.dispatcher = std::make_unique<ipc::Dispatcher>(
        build_command_table(CommandContext{harness_.state, &harness_.shell, &harness_.runtime}),
        harness_.runtime.commands(), harness_.runtime.runtime());
    // The stand-ins are the only programs on the search path.
    fs::create_directories(bin());
    env_.set("PATH", bin().string());
    env_.set("HOME", scratch_.path().string());
    port_ = harness_.start(folder_.add_fixture("three-slides.html"));
    ASSERT_NE(port_, 0);
    page_ = WsClient::connect(port_);
    ASSERT_NE(page_, nullptr);
  }

  fs::path bin() const { return scratch_.path() / "bin"; }

  // A program that writes the descriptors it was started with to NAME.seen and succeeds.
  void stand_in(const std::string& name) const {
    const fs::path script = bin() / name;
    const fs::path seen = scratch_.path() / (name + ".seen");
    std::ofstream(script) << "#!/bin/sh\n" << test::list_descriptors_into(seen);
    fs::permissions(script, fs::perms::owner_all);
  }

  // What the stand-in saw, once it has run (empty if it did not within 10 s).
  std::string seen_by(const std::string& name) const {
    const fs::path seen = scratch_.path() / (name + ".seen");
    for (int i = 0; i < 500 && !fs::exists(seen); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(seen);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  test::ScratchFolder scratch_{"child-programs"};
  test::EnvOverride env_;
  TempFolder folder_;
  ServerHarness harness_;
  std::uint16_t port_ = 0;
  std::unique_ptr<WsClient> page_;
};

TEST_F(ChildProgramsTest, ProgramsStartedByCommandsGetOnlyTheStandardStreams) {
  const struct {
    const char* command;
    const char* program;
    const char* answer;
  } cases[] = {
      {"open_microphone_settings", "pavucontrol", "null"},
      {"check_git_available", "git", "true"},
  };
  for (const auto& c : cases) {
    stand_in(c.program);
    const ipc::Answer a = harness_.call(c.command);
    EXPECT_TRUE(a.ok) << c.command << ": " << a.json;
    EXPECT_EQ(a.json, c.answer) << c.command;
    const std::string listing = seen_by(c.program);
    ASSERT_FALSE(listing.empty()) << c.program << " did not run";
    EXPECT_EQ(test::listed_descriptors(listing), "0 1 2") << c.program << " saw:\n" << listing;
  }
}

TEST_F(ChildProgramsTest, TheServersSocketsAreCloseOnExec) {
  int sockets = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    if (local_port(fd) != port_) continue;  // the listener and the page's connection
    ++sockets;
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << "descriptor " << fd;
  }
  EXPECT_EQ(sockets, 2);
}

}  // namespace
}  // namespace kestrova::server::testing
