// The presenter presses Record on a machine without any microphone (no sound server, no input
// device): the panel says that no microphone was found, in the words it uses for a missing device,
// and stays idle.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app_window.hpp"
#include "harness.hpp"
#include "shell/audio/recordings.hpp"

namespace kestrova::shell::testing {
namespace {

namespace fs = std::filesystem;

class NoMicrophoneTest : public ::testing::Test, protected AppWindow {
 protected:
  static void SetUpTestSuite() {
    // A sound server that is not there, and none started in its place.
    const fs::path nowhere = fs::temp_directory_path() /
                             ("kestrova-no-sound-server-" + std::to_string(getpid())) / "native";
    setenv("PULSE_SERVER", ("unix:" + nowhere.string()).c_str(), 1);
    AppWindow::start({.name = "audio-no-microphone", .guide_seen = true, .from_checkout = true});
  }

  static void TearDownTestSuite() { AppWindow::remove_home(); }
};

constexpr const char* kPanelText = "return bySlot('audio-practice-panel')?.innerText ?? null;";

TEST_F(NoMicrophoneTest, RecordSaysThatNoMicrophoneWasFound) {
  WebKitWebView* view = AppWindow::view();
  ASSERT_NE(view, nullptr);
  ASSERT_FALSE(present_sample().file_json.empty());
  if (eval(view,
           "const devices = await navigator.mediaDevices.enumerateDevices();"
           "return devices.some((d) => d.kind === 'audioinput');") == "true")
    GTEST_SKIP() << "this machine has an input device outside any sound server";

  ASSERT_TRUE(click("bySlot('audio-record')"));
  const std::string message = "\"No microphone found. Please connect or enable an input device.\"";
  EXPECT_EQ(wait_for(view, "return bySlot('audio-error-message')?.textContent ?? null;", message),
            message)
      << eval(view, kPanelText);
  // Nothing to open in the settings for a missing device; the panel is idle without a recording.
  const std::string idle =
      R"({"settings":false,"state":"idle","record":true,"status":"No recording"})";
  EXPECT_EQ(wait_for(view,
                     "return {settings: !!byText('Open Settings'), state: "
                     "bySlot('audio-practice-panel').dataset.recState, record: "
                     "!!bySlot('audio-record'), status: bySlot('audio-status').textContent};",
                     idle),
            idle);
  AppWindow::screenshot("main", "audio-no-microphone.png");

  ASSERT_TRUE(click("bySlot('audio-dismiss')"));
  EXPECT_EQ(wait_for(view, "return !bySlot('audio-error');", "true"), "true")
      << eval(view, kPanelText);
}

}  // namespace
}  // namespace kestrova::shell::testing
