// A deck's own files, found by the relative references of its page: the stylesheet colours the
// slide, both images (one beside the deck, one in a subfolder) are drawn, the deck's script runs
// and the web font is used, on the presenter's stage and in the audience window; the thumbnail,
// which runs no script and takes only the deck's font links, draws the images and the font.
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app_window.hpp"
#include "harness.hpp"
#include "shown.hpp"

namespace kestrova::shell::testing {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

// The colours of the fixture deck (tests/fixtures/decks/deck-files).
constexpr Rgb kStylesheet{30, 90, 200};  // styles/deck.css: the slide's background
constexpr Rgb kBeside{250, 200, 0};      // logo.png
constexpr Rgb kBelow{0, 200, 90};        // images/mark.png
constexpr Rgb kScript{220, 30, 60};      // the box scripts/mark.js adds
constexpr Rgb kShape{140, 60, 220};      // the slide's SVG, filled through url(#shape-fill)
constexpr Rgb kFont{250, 250, 250};      // "...." in DeckFace: a bar; in any other font, dots

// A point of the deck's viewport, as a fraction of it, and the colour it must show.
struct Probe {
  const char* what;
  double x;
  double y;
  Rgb colour;
};

const std::vector<Probe> kImages = {
    {"logo.png beside the deck", 0.15, 0.4, kBeside},
    {"images/mark.png", 0.4, 0.4, kBelow},
    {"the SVG's own gradient", 0.875, 0.4, kShape},
    {"the web font", 0.25, 0.72, kFont},
    {"the web font", 0.4, 0.72, kFont},
};

std::vector<Probe> whole_deck() {
  std::vector<Probe> probes = kImages;
  probes.insert(probes.end(), {
                                  {"the stylesheet", 0.6, 0.9, kStylesheet},
                                  {"the stylesheet", 0.9, 0.15, kStylesheet},
                                  {"the script's box", 0.65, 0.4, kScript},
                              });
  return probes;
}

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

class DeckFilesWindowTest : public ::testing::Test, protected AppWindow {
 protected:
  static void SetUpTestSuite() { AppWindow::start({.name = "deck-files", .guide_seen = true}); }
  static void TearDownTestSuite() { AppWindow::remove_home(); }

  static WebKitWebView* audience_view() { return AppWindow::view("audience"); }

  // The rectangle the element that the script expression `finder` finds takes in the view, as
  // the page lays it out at this moment (nothing while it has no size).
  static std::optional<Rect> rect_of(WebKitWebView* view, const std::string& finder) {
    const Script answer = run_script(view, "const e = " + finder +
                                               "; if (!e) return null;"
                                               "const r = e.getBoundingClientRect();"
                                               "return [r.x, r.y, r.width, r.height];");
    if (!answer.ok || answer.json == "null") return std::nullopt;
    const json::array a = json::parse(answer.json).as_array();
    const Rect r{a[0].to_number<double>(), a[1].to_number<double>(), a[2].to_number<double>(),
                 a[3].to_number<double>()};
    if (r.width <= 0 || r.height <= 0) return std::nullopt;
    return r;
  }

  // Waits until every probe, placed in the element that `finder` finds, shows its colour on
  // screen; on failure says which do not. The element is looked up afresh at every capture: the
  // presenter view scales its frames once their boxes have a size. The last capture is kept in the
  // artifacts folder under `name`.
  static void expect_shown(WebKitWebView* view, const std::string& finder,
                           const std::vector<Probe>& probes, const std::string& name) {
    const fs::path capture = fs::path(KESTROVA_ARTIFACTS) / (name + "-capture.png");
    fs::create_directories(capture.parent_path());
    std::string wrong = " the element is not there;";
    const bool shown = run_until([&] {
      pump(100ms);
      const std::optional<Rect> area = rect_of(view, finder);
      if (!area) return false;
      const Shown shot(view);
      std::ostringstream out;
      for (const Probe& p : probes) {
        const int x = static_cast<int>(std::floor(area->x + p.x * area->width));
        const int y = static_cast<int>(std::floor(area->y + p.y * area->height));
        const Rgb seen = shot.at(x, y);
        if (!near(seen, p.colour)) {
          out << " " << p.what << " at (" << x << ", " << y << ") shows " << text(seen) << " for "
              << text(p.colour) << ";";
        }
      }
      wrong = out.str();
      shot.save(capture.string());
      return wrong.empty();
    });
    EXPECT_TRUE(shown) << name << ":" << wrong << " the last capture is " << capture;
  }
};

TEST_F(DeckFilesWindowTest, StageAudienceAndThumbnailDrawTheDecksOwnFiles) {
  WebKitWebView* view = AppWindow::view();
  ASSERT_NE(view, nullptr);
  const fs::path folder = AppWindow::home() / "talk";
  fs::copy(fs::path(KESTROVA_FIXTURES) / "decks" / "deck-files", folder,
           fs::copy_options::recursive);
  ASSERT_TRUE(AppWindow::click("byTitle('Slides')"));
  ASSERT_NO_FATAL_FAILURE(open_from_address_box(folder / "index.html"));
  ASSERT_EQ(wait_for(view,
                     "const s = await window.__KESTROVA_BRIDGE__.invoke('get_presentation_state');"
                     "return s.slide_count;",
                     "2"),
            "2");

  // The stage: the deck page in preview mode, in a frame of the presenter's page.
  expect_shown(view, "document.querySelector('iframe[src*=\"preview=true\"]')", whole_deck(),
               "deck-files-stage");
  // The first thumbnail: the slide alone, without the deck's script and its linked stylesheet.
  expect_shown(view, "document.querySelector('iframe[title=\"Slide 1\"]')", kImages,
               "deck-files-thumbnail");
  AppWindow::screenshot("main", "deck-files-main.png");

  // The audience window: the wrapper page's frame holds the deck page at "/".
  ASSERT_TRUE(AppWindow::click("byText('Audience Window')"));
  ASSERT_TRUE(run_until([] { return audience_view() != nullptr; }));
  WebKitWebView* audience = audience_view();
  const std::string deck = "const d = document.getElementById('s')?.contentDocument;";
  // The deck's script ran in the page it was loaded with, its pushState kept that page, and the
  // font and both images loaded.
  const std::string fonts =
      "[...d.fonts].filter((f) => f.family.replace(/\"/g, '') === 'DeckFace').map((f) => f.status)";
  const std::string state = deck +
                            "if (!d || d.readyState !== 'complete') return false;"
                            "const w = d.defaultView; const imgs = [...d.querySelectorAll('img')];"
                            "return [d.documentElement.getAttribute('data-deck-script'),"
                            "  w.location.pathname, w.location.hash, " +
                            fonts + ", imgs.map((i) => i.complete && i.naturalWidth)];";
  const std::string expected = R"(["ran","/","#own-files",["loaded"],[64,64]])";
  EXPECT_EQ(wait_for(audience, state, expected), expected);
  expect_shown(audience, "document.getElementById('s')", whole_deck(), "deck-files-audience");
  AppWindow::screenshot("audience", "deck-files-audience.png");

  // A fragment link of the deck moves within the same page, as it does in a page opened from disk.
  ASSERT_EQ(eval(audience, deck + "d.defaultView.__before = true;"
                                  "d.querySelector('a[href=\"#second\"]').click(); return true;"),
            "true");
  const std::string moved = R"(["/","#second",true,"ran"])";
  EXPECT_EQ(
      wait_for(audience,
               deck + "const w = d.defaultView; return [w.location.pathname, w.location.hash,"
                      "  w.__before === true, d.documentElement.getAttribute('data-deck-script')];",
               moved),
      moved);
}

}  // namespace
}  // namespace kestrova::shell::testing
