// The window tests' screenshots: a window that shows nothing but one colour is reported (and its
// capture kept to look at); a drawn one is saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "harness.hpp"

namespace kestrova::shell::testing {
namespace {

namespace fs = std::filesystem;

TEST(ScreenshotTest, OnlyAPaintedWindowCounts) {
  Harness* harness = Harness::get();
  ASSERT_NE(harness, nullptr);
  GtkWindow* window = harness->shell().window("main");
  ASSERT_NE(window, nullptr);
  const fs::path folder = fs::temp_directory_path() / ("kestrova-shot-" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string blank = (folder / "blank.png").string();
  const std::string drawn = (folder / "drawn.png").string();

  ASSERT_EQ(script_answer(harness->main_view(),
                          "document.body.replaceChildren();"
                          "document.documentElement.style.background = 'rgb(30, 60, 90)';"
                          "document.body.style.background = 'rgb(30, 60, 90)'; return true;"),
            "true");
  const auto unpainted = save_painted_window(window, blank, 3s);
  ASSERT_FALSE(unpainted);
  EXPECT_EQ(unpainted.error().text,
            "the window was not painted in time; its last capture is " + blank);
  EXPECT_TRUE(fs::exists(blank));

  ASSERT_EQ(
      script_answer(harness->main_view(),
                    "const p = document.createElement('p'); p.textContent = 'Drawn';"
                    "p.style.cssText = 'color: white; font-size: 64px'; document.body.append(p);"
                    "return true;"),
      "true");
  const auto painted = save_painted_window(window, drawn);
  EXPECT_TRUE(painted) << painted.error().text;
  EXPECT_TRUE(fs::exists(drawn));
  EXPECT_FALSE(fs::exists(drawn + ".capture.png"));

  std::error_code ec;
  fs::remove_all(folder, ec);
}

}  // namespace
}  // namespace kestrova::shell::testing
