// The audience window paints the whole deck, scaled to fit, at the sizes of small projectors: after
// the window is resized, after the deck page reloads (a new start of the presentation), with the
// spotlight on and with a pen stroke near the corner. A deck with a `position: fixed` element
// makes WebKit composite the page, which is what the window is checked with.
#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>
#include <boost/json/value_to.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "command_table_fixture.hpp"
#include "harness.hpp"
#include "shell/gtk/gobject.hpp"
#include "shown.hpp"

namespace kestrova::shell::testing {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

// The audience test deck with every slide one colour, its progress bar (fixed) at the top and its
// counter hidden, so that the right and bottom edges of the slide show the slide's colour only.
const std::string kDeckStyle = R"(<style>
  .slide { background: rgb(0, 160, 80) !important; }
  .slide h1 { display: none; }
  .progress { top: 0; bottom: auto !important; width: 30vw !important; }
  .slide-counter { display: none; }
</style>
)";

constexpr Rgb kSlide{0, 160, 80};
constexpr Rgb kUnderSpotlight{0, 40, 20};  // the slide under 75 % black
constexpr Rgb kPen{255, 0, 255};

// A point of the deck's 1920 x 1080 viewport, as a fraction of it, and the colour it must show.
struct Probe {
  double x;
  double y;
  Rgb colour;
};

// Points along the right and the bottom edge of the slide, and its corner.
std::vector<Probe> edges(const Rgb& colour) {
  std::vector<Probe> probes;
  for (const double y : {0.3, 0.6, 0.9, 0.96}) probes.push_back({0.998, y, colour});
  for (const double x : {0.1, 0.5, 0.85, 0.97}) probes.push_back({x, 0.997, colour});
  probes.push_back({0.998, 0.997, colour});
  return probes;
}

class AudiencePaintTest : public CommandTableFixture {
 protected:
  void SetUp() override {
    CommandTableFixture::SetUp();
    if (HasFatalFailure()) return;
    deck_ = folder_ / "colour.html";
    std::ofstream(deck_, std::ios::binary) << fixture_deck_with("audience-active.html", kDeckStyle);
  }

  // Starts the presentation (on the port of the last start when there was one); open pages reload.
  void start() {
    const ipc::Outcome started =
        call("start_presentation",
             json::serialize(json::object{{"filePath", deck_.string()}, {"port", port_}}));
    ASSERT_TRUE(started) << started.error().text;
    port_ = json::value_to<std::uint16_t>(started->as_object().at("port"));
  }

  // The deck page in the frame has loaded, is the one marked by no earlier `reload`, and follows
  // the session.
  void wait_for_deck() {
    const std::string fresh =
        "const w = document.getElementById('s')?.contentWindow;"
        "if (!w || w.__earlier || w.document.readyState !== 'complete') return false;"
        "return w.document.querySelectorAll('.slide.active').length === 1;";
    ASSERT_EQ(wait_for_answer(audience_view(), fresh, "true"), "true");
  }

  // A new start of the presentation: the deck page reloads in the frame.
  void reload() {
    ASSERT_EQ(script_answer(audience_view(),
                            "document.getElementById('s').contentWindow.__earlier = true;"
                            "return true;"),
              "true");
    start();
    wait_for_deck();
  }

  void resize(int width, int height) {
    gtk_window_resize(harness_->shell().window("audience"), width, height);
    const std::string size = "[" + std::to_string(width) + "," + std::to_string(height) + "]";
    ASSERT_EQ(wait_for_answer(audience_view(), "return [innerWidth, innerHeight];", size), size);
    width_ = width;
    height_ = height;
  }

  void broadcast(const std::string& message) {
    const ipc::Outcome sent =
        call("broadcast_draw", json::serialize(json::object{{"msg", message}}));
    ASSERT_TRUE(sent) << sent.error().text;
  }

  // Waits until every probe shows its colour on screen; on failure says which do not and keeps
  // the last capture.
  void expect_shown(const std::vector<Probe>& probes, const std::string& when) {
    const double scale = std::min(width_ / 1920.0, height_ / 1080.0);
    const double left = (width_ - 1920 * scale) / 2;
    const double top = (height_ - 1080 * scale) / 2;
    std::string wrong;
    const bool shown = run_until([&] {
      pump(100ms);
      const Shown shot(audience_view());
      std::ostringstream out;
      for (const Probe& p : probes) {
        const int x = static_cast<int>(std::floor(left + p.x * 1920 * scale));
        const int y = static_cast<int>(std::floor(top + p.y * 1080 * scale));
        const Rgb seen = shot.at(x, y);
        if (!near(seen, p.colour))
          out << " (" << x << ", " << y << ") shows " << text(seen) << " for " << text(p.colour);
      }
      wrong = out.str();
      if (!wrong.empty()) shot.save(capture_path());
      return wrong.empty();
    });
    EXPECT_TRUE(shown) << when << " at " << width_ << "x" << height_ << ":" << wrong
                       << "; the last capture is " << capture_path();
  }

  // Beside the scratch folder, which goes with the test.
  std::string capture_path() const { return folder_.string() + "-capture.png"; }

  // The slide's edges, then with the spotlight on, then a pen stroke near the corner.
  void expect_whole(const std::string& when) {
    expect_shown(edges(kSlide), when);
    if (HasFailure()) return;
    broadcast(R"({"type":"spotlight","x":0.1,"y":0.1,"radius":0.05,"visible":true})");
    expect_shown(edges(kUnderSpotlight), when + ", spotlight on");
    if (HasFailure()) return;
    broadcast(R"({"type":"spotlight","visible":false})");
    expect_shown(edges(kSlide), when + ", spotlight off");
    broadcast(
        R"({"type":"draw","action":"start","x":0.9,"y":0.97,"color":"#ff00ff","width":0.02})");
    broadcast(R"({"type":"draw","action":"move","x":0.99,"y":0.97})");
    broadcast(R"({"type":"draw","action":"end","x":0.99,"y":0.97})");
    expect_shown({{0.95, 0.97, kPen}, {0.985, 0.97, kPen}}, when + ", a pen stroke");
    broadcast(R"({"type":"draw","action":"clear"})");
    // Where the stroke was shows the slide again, which the clear alone brings about.
    std::vector<Probe> cleared = edges(kSlide);
    cleared.insert(cleared.end(), {{0.95, 0.97, kSlide}, {0.985, 0.97, kSlide}});
    expect_shown(cleared, when + ", annotations cleared");
  }

  fs::path deck_;
  std::uint16_t port_ = 0;
  int width_ = 1920;
  int height_ = 1080;
};

TEST_F(AudiencePaintTest, SmallWindowsShowTheWholeSlideAfterResizesAndReloads) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(call("open_audience_window", R"({"port":)" + std::to_string(port_) + "}"));
  ASSERT_NE(audience_view(), nullptr);
  ASSERT_NO_FATAL_FAILURE(wait_for_deck());

  const struct {
    int width;
    int height;
  } sizes[] = {{1024, 768}, {960, 540}, {800, 450}};
  for (const auto& size : sizes) {
    ASSERT_NO_FATAL_FAILURE(resize(size.width, size.height));
    expect_whole("after the resize");
    if (HasFailure()) return;
    for (int n = 1; n <= 2; ++n) {
      ASSERT_NO_FATAL_FAILURE(reload());
      expect_whole("after reload " + std::to_string(n));
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace kestrova::shell::testing
