// A deck whose one element moves by a CSS animation, presented with the audience window open: how
// much CPU each window's web process takes, and how many frames each window shows a second.
// Two frame counts: the frames GTK draws of each window's web view (what reaches the screen), and
// the deck's own requestAnimationFrame callbacks in the presenter's stage and in the audience
// window, which the deck reports to the page that holds it. (The stage's frame is of another
// origin than the presenter view, and WebKit runs such a frame's callbacks at most 30 times a
// second.) Three runs of 10 s after 5 s to settle; prints each run and the medians.
// bench/shell/animation.sh runs it on a virtual display with room for both windows side by side.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app_window.hpp"
#include "harness.hpp"
#include "web_processes.hpp"

namespace {

namespace fs = std::filesystem;

using namespace kestrova::shell::testing;
using namespace std::chrono_literals;

constexpr auto kSettle = 5s;
constexpr auto kRun = 10s;
constexpr int kRuns = 3;

bool failed() {
  return ::testing::UnitTest::GetInstance()->ad_hoc_test_result().Failed();
}

int give_up(const char* what) {
  std::fprintf(stderr, "animation bench: %s\n", what);
  AppWindow::remove_home();
  return 1;
}

long frames_reported(WebKitWebView* view) {
  return std::atol(AppWindow::eval(view, "return window.__deckFrames;").c_str());
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Window {
  const char* name;
  WebKitWebView* view;
  std::set<std::string> processes;
  long draws = 0;  // the web view's draws so far
  std::vector<double> cpu, drawn, rafs;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  AppWindow::start({.name = "animation-bench", .guide_seen = true});
  if (failed()) return give_up("the application did not start");
  const fs::path deck =
      fs::path(KESTROVA_SOURCE_DIR) / "tests" / "fixtures" / "decks" / "animated.html";

  WebKitWebView* main = AppWindow::view();
  if (AppWindow::wait_for(
          main, "const e = byTitle('Slides'); if (!e) return false; e.click(); return true;",
          "true") != "true")
    return give_up("no slides view");
  AppWindow::open_from_address_box(deck);
  if (failed()) return give_up("the deck was not presented");
  if (AppWindow::eval(
          main, keep_deck_frames_of("document.querySelector('iframe[src*=\"preview=true\"]')")) !=
      "true")
    return give_up("no stage");
  const std::set<std::string> before = web_processes();

  if (!AppWindow::click("byText('Audience Window')")) return give_up("no Audience Window button");
  if (!run_until([] {
        WebKitWebView* v = AppWindow::view("audience");
        const char* at = v != nullptr ? webkit_web_view_get_uri(v) : nullptr;
        return at != nullptr && !webkit_web_view_is_loading(v) &&
               std::string(at).starts_with("http://localhost:");
      }))
    return give_up("the audience window did not load");
  WebKitWebView* audience = AppWindow::view("audience");
  // Beside the main window, as on a second screen.
  gtk_window_move(AppWindow::app().app.shell().window("audience"), 1920, 0);
  if (AppWindow::wait_for(audience, keep_deck_frames_of("document.getElementById('s')"), "true") !=
      "true")
    return give_up("no deck frame in the audience window");
  pump(1s);
  std::set<std::string> after = web_processes();
  std::set<std::string> added;
  std::ranges::set_difference(after, before, std::inserter(added, added.end()));

  Window windows[] = {{"main window", main, before}, {"audience window", audience, added}};
  for (Window& w : windows) {
    g_signal_connect_after(w.view, "draw",
                           G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer data) -> gboolean {
                             ++*static_cast<long*>(data);
                             return FALSE;
                           }),
                           &w.draws);
  }
  pump(kSettle);

  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  for (int run = 0; run < kRuns; ++run) {
    std::map<std::string, long> ticks;
    for (const Window& w : windows)
      for (const auto& pid : w.processes) ticks[pid] = cpu_ticks(pid);
    long draws[2], rafs[2];
    for (int i = 0; i < 2; ++i) {
      draws[i] = windows[i].draws;
      rafs[i] = frames_reported(windows[i].view);
    }
    const auto start = std::chrono::steady_clock::now();
    pump(kRun);
    for (int i = 0; i < 2; ++i) {
      Window& w = windows[i];
      const long raf = frames_reported(w.view);
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      long used = 0;
      for (const auto& pid : w.processes) {
        const long now = cpu_ticks(pid);
        if (now >= 0 && ticks[pid] >= 0) used += now - ticks[pid];
      }
      w.cpu.push_back(100.0 * used / tick / seconds);
      w.drawn.push_back((w.draws - draws[i]) / seconds);
      w.rafs.push_back((raf - rafs[i]) / seconds);
    }
  }

  std::printf("animated deck presented, audience window open; %d runs of %lld s\n", kRuns,
              static_cast<long long>(kRun.count()));
  for (const Window& w : windows) {
    std::string pids;
    for (const auto& pid : w.processes) pids += (pids.empty() ? "" : ",") + pid;
    std::printf(
        "  %-16s web process %-12s CPU %6.1f %%   drawn %5.1f fps   deck frames %5.1f/s   runs:",
        w.name, pids.c_str(), median(w.cpu), median(w.drawn), median(w.rafs));
    for (int run = 0; run < kRuns; ++run)
      std::printf(" %.0f%%/%.1f/%.1f", w.cpu[run], w.drawn[run], w.rafs[run]);
    std::printf("\n");
  }
  AppWindow::remove_home();
  return 0;
}
