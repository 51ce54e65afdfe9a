// An animated deck presented with the audience window open. Where GL draws in software (no GPU
// driver: a virtual machine, a remote desktop, this virtual display), compositing a page's layers
// through the rasteriser costs several cores and can crash the web process inside it, so the
// windows paint without compositing there; with a GPU driver the main window composites.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app_window.hpp"
#include "harness.hpp"
#include "shell/gtk/gl_probe.hpp"
#include "web_processes.hpp"

namespace kestrova::shell::testing {
namespace {

namespace fs = std::filesystem;

// Mesa's software rasteriser draws in threads of its own, "llvmpipe-0" and on, that it starts
// for the first GL context of a process.
bool rasterises(const std::string& pid) {
  return std::ranges::any_of(thread_names(pid),
                             [](const std::string& name) { return name.starts_with("llvmpipe"); });
}

class AnimatedDeckTest : public ::testing::Test, protected AppWindow {
 protected:
  static void SetUpTestSuite() { AppWindow::start({.name = "animated-deck", .guide_seen = true}); }
  static void TearDownTestSuite() { AppWindow::remove_home(); }
};

TEST_F(AnimatedDeckTest, BothWindowsAnimateAndOnlyAGpuComposites) {
  WebKitWebView* main = view();
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(
      wait_for(main, "const e = byTitle('Slides'); if (!e) return false; e.click(); return true;",
               "true"),
      "true");
  ASSERT_NO_FATAL_FAILURE(open_from_address_box(fs::path(KESTROVA_SOURCE_DIR) / "tests" /
                                                "fixtures" / "decks" / "animated.html"));
  ASSERT_EQ(
      eval(main, keep_deck_frames_of("document.querySelector('iframe[src*=\"preview=true\"]')")),
      "true");
  ASSERT_TRUE(click("byText('Audience Window')"));
  ASSERT_TRUE(run_until([] {
    WebKitWebView* audience = view("audience");
    const char* at = audience != nullptr ? webkit_web_view_get_uri(audience) : nullptr;
    return at != nullptr && !webkit_web_view_is_loading(audience) &&
           std::string(at).starts_with("http://localhost:");
  }));
  WebKitWebView* audience = view("audience");
  ASSERT_EQ(wait_for(audience, keep_deck_frames_of("document.getElementById('s')"), "true"),
            "true");

  // The deck runs in both windows: each has had a good many animation frames.
  EXPECT_EQ(wait_for(main, "return window.__deckFrames > 60;", "true"), "true");
  EXPECT_EQ(wait_for(audience, "return window.__deckFrames > 60;", "true"), "true");
  ASSERT_NO_FATAL_FAILURE(screenshot("main", "animated-deck-presented.png"));
  ASSERT_NO_FATAL_FAILURE(screenshot("audience", "animated-deck-audience.png"));

  const auto processes = web_processes();
  ASSERT_FALSE(processes.empty());
  if (gtk::gl_is_software()) {
    for (const auto& pid : processes)
      EXPECT_FALSE(rasterises(pid))
          << "web process " << pid << " draws through the software rasteriser";
  } else {
    EXPECT_NE(webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(main)),
              WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
}

}  // namespace
}  // namespace kestrova::shell::testing
