// open_microphone_settings with stand-in programs on a private search path: which program starts
// with which arguments, that the command does not wait for it, and that it leaves no zombie.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "audio_fixture.hpp"
#include "support/scratch_env.hpp"

namespace kestrova::audio::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SoundSettingsTest : public AudioTest {
 protected:
  SoundSettingsTest() {
    fs::create_directories(bin());
    path_.set("PATH", bin().string());
  }

  fs::path bin() const { return root() / "bin"; }
  fs::path log(const std::string& program) const { return root() / (program + ".log"); }

  // A stand-in that records its arguments and its process id, then runs `then`.
  void install(const std::string& program, const std::string& then = "exit 0") const {
    const fs::path script = bin() / program;
    std::ofstream(script) << "#!/bin/sh\necho \"$$ $*\" > '" << log(program).string() << ".tmp'\n"
                          << "/bin/mv '" << log(program).string() << ".tmp' '"
                          << log(program).string() << "'\n"
                          << then << "\n";
    fs::permissions(script, fs::perms::owner_all);
  }

  // "PID ARGUMENTS" once the program has run, or "" if it did not within a few seconds.
  std::string wait_for_log(const std::string& program) const {
    for (auto waited = 0ms; waited < 10s; waited += 20ms) {
      if (auto text = read(log(program))) return *text;
      std::this_thread::sleep_for(20ms);
    }
    return "";
  }

  // Children of this process that have ended but were never waited for.
  static int zombie_children() {
    int zombies = 0;
    const std::string self = std::to_string(::getpid());
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      // pid (comm) state ppid ...: the name may hold blanks, so read from the last ")".
      const auto close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 1));
      std::string state, ppid;
      rest >> state >> ppid;
      if (ppid == self && state == "Z") ++zombies;
    }
    return zombies;
  }

  static bool no_zombie_within_seconds() {
    for (auto waited = 0ms; waited < 10s; waited += 20ms) {
      if (zombie_children() == 0) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  ipc::Answer open_settings() { return call("open_microphone_settings", {}); }

 private:
  test::EnvOverride path_;
};

TEST_F(SoundSettingsTest, StartsTheControlCentersSoundPanelFirst) {
  install("gnome-control-center", "exit 3");  // how it ends is not looked at
  install("pavucontrol");
  EXPECT_EQ(open_settings().json, "null");
  const std::string started = wait_for_log("gnome-control-center");
  EXPECT_TRUE(started.ends_with(" sound\n")) << started;
  EXPECT_TRUE(no_zombie_within_seconds());
  EXPECT_FALSE(fs::exists(log("pavucontrol")));
}

TEST_F(SoundSettingsTest, FallsBackToTheMixer) {
  install("pavucontrol");
  EXPECT_EQ(open_settings().json, "null");
  const std::string started = wait_for_log("pavucontrol");
  EXPECT_TRUE(started.ends_with(" \n")) << started;  // no arguments
  EXPECT_TRUE(no_zombie_within_seconds());
}

TEST_F(SoundSettingsTest, DoesNotWaitForTheProgram) {
  install("gnome-control-center", "exec /bin/sleep 60");
  EXPECT_EQ(open_settings().json, "null");  // answered while the program still runs
  const std::string started = wait_for_log("gnome-control-center");
  ASSERT_FALSE(started.empty());
  const pid_t pid = std::stoi(started);
  EXPECT_EQ(::kill(pid, 0), 0);
  ::kill(pid, SIGTERM);
  EXPECT_TRUE(no_zombie_within_seconds());
}

TEST_F(SoundSettingsTest, NothingToStart) {
  // A file of that name that cannot be run counts as missing.
  std::ofstream(bin() / "pavucontrol") << "not a program";
  const ipc::Answer answer = open_settings();
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.json, R"("Failed to open sound settings.")");
}

}  // namespace
}  // namespace kestrova::audio::testing
