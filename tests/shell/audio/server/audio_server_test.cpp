// The sound server goes away in the middle of a take (a desktop's sound service restarting): the
// presenter view goes on answering, the take recorded so far is saved and the panel is idle
// again. The microphone is the monitor of a null sink of the test's own server, and speech is
// played into that sink meanwhile.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "app_window.hpp"
#include "harness.hpp"
#include "private_pulse.hpp"
#include "shell/audio/recordings.hpp"

namespace kestrova::shell::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSpeech = "Good morning. This slide shows the plan for the next quarter.";

class AudioServerTest : public ::testing::Test, protected AppWindow {
 protected:
  static void SetUpTestSuite() {
    skipped_ = new std::optional<std::string>(PrivatePulse::missing_programs());
    if (skipped_->has_value()) return;
    pulse_ = new PrivatePulse;
    // Before the application starts: its web process takes the server from its environment.
    const fs::path folder =
        fs::temp_directory_path() / ("kestrova-audio-server-test-" + std::to_string(getpid()));
    if (!pulse_->start(folder)) {
      std::ifstream log(folder / "server.log");
      broken_ = "the private sound server did not answer; its log:\n" +
                std::string(std::istreambuf_iterator<char>(log), {});
      return;
    }
    if (!pulse_->speak(kSpeech)) {
      broken_ = "no speech could be played into the private sound server";
      return;
    }
    AppWindow::start({.name = "audio-server", .guide_seen = true, .from_checkout = true});
  }

  static void TearDownTestSuite() {
    if (pulse_ != nullptr && broken_.empty()) AppWindow::remove_home();
    // The server's folder goes with it.
    delete pulse_;
  }

  void SetUp() override {
    if (skipped_->has_value()) GTEST_SKIP() << **skipped_;
    if (!broken_.empty()) FAIL() << broken_;
    // The web process keeps the microphone it found at its start, so each test needs the server
    // of its own process (ctest runs each test in a process of its own).
    if (!pulse_->running()) GTEST_SKIP() << "an earlier test of this process ended its server";
  }

  static inline std::optional<std::string>* skipped_ = nullptr;
  static inline PrivatePulse* pulse_ = nullptr;
  static inline std::string broken_;
};

// The panel's text, for messages.
constexpr const char* kPanelText = "return bySlot('audio-practice-panel')?.innerText ?? null;";

// The panel is idle again, with a recording.
constexpr const char* kIdleWithRecording =
    "const panel = bySlot('audio-practice-panel');"
    "return panel?.dataset.recState === 'idle' && !!bySlot('audio-record') && "
    "!!bySlot('audio-play');";

// A take on the sample deck's first slide that the server leaves two seconds in (the presenter
// pressing Stop at once when `stop`): the panel comes back to idle, what was recorded before the
// server went is stored with its length, and the presenter view still follows the keys.
void take_through_the_server_going(PrivatePulse& pulse, bool stop) {
  WebKitWebView* view = AppWindow::view();
  ASSERT_NE(view, nullptr);
  const PresentedSample deck = present_sample();
  ASSERT_FALSE(deck.file_json.empty());
  ASSERT_TRUE(AppWindow::click("bySlot('audio-record')"));
  ASSERT_EQ(AppWindow::wait_for(
                view, "return bySlot('audio-time')?.textContent.startsWith('REC ');", "true"),
            "true")
      << AppWindow::eval(view, kPanelText);
  // Some speech is in the take when the server goes.
  pump(2000ms);
  pulse.end();
  if (stop) {
    ASSERT_TRUE(AppWindow::click("bySlot('audio-stop-recording')"));
  }
  EXPECT_EQ(AppWindow::wait_for(view, kIdleWithRecording, "true"), "true")
      << AppWindow::eval(view, kPanelText);

  const StoredTake take = stored_entry(deck);
  ::testing::Test::RecordProperty("take", take.describe());
  EXPECT_EQ(take.ext, "wav");
  EXPECT_GT(take.duration_ms, 500) << take.describe();
  EXPECT_NEAR(take.file_seconds * 1000, static_cast<double>(take.duration_ms), kAgreementMs)
      << take.describe();

  ASSERT_NO_FATAL_FAILURE(AppWindow::press_right_to(1));
  EXPECT_EQ(AppWindow::wait_for(
                view, "return bySlot('audio-practice-panel')?.dataset.slide ?? null;", "\"1\""),
            "\"1\"");
}

TEST_F(AudioServerTest, ATakeEndsByItselfWhenTheServerGoesAndIsSaved) {
  take_through_the_server_going(*pulse_, false);
}

TEST_F(AudioServerTest, ATakeStoppedOnceTheServerHasGoneIsSaved) {
  take_through_the_server_going(*pulse_, true);
}

}  // namespace
}  // namespace kestrova::shell::testing
