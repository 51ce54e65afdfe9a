// Saving and loading a 50 MB recording from the application's page through the real bridge, the
// way the audio panel does it: the page Base64s the bytes, calls save_audio and load_audio through
// window.__KESTROVA_BRIDGE__ and times each call itself. Prints the medians of three runs and the
// peak memory of this process (the UI process) and of WebKit's web processes.
//
//   xvfb-run -a -s "-screen 0 1280x900x24" dbus-run-session --
//   build/default/bench/shell/kestrova_bench_audio_bridge
#include <unistd.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness.hpp"
#include "lib.hpp"
#include "shell/assets/embedded.hpp"
#include "shell/gtk/context.hpp"
#include "web_processes.hpp"

namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using namespace kestrova;
using shell::testing::run_script;
using shell::testing::Script;
using shell::testing::web_processes;

constexpr std::size_t kBytes = 50u * 1024 * 1024;
constexpr int kRuns = 3;

// The field `key` ("VmHWM:", "VmRSS:") of /proc/<pid>/status in kB, or -1.
long status_kb(const std::string& pid, const std::string& key) {
  std::ifstream in("/proc/" + pid + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(key)) return std::strtol(line.c_str() + key.size(), nullptr, 10);
  }
  return -1;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The page's script answer as a JSON object, or exits with what went wrong.
json::object page(WebKitWebView* view, const std::string& what, const std::string& body) {
  const Script s = run_script(view, body);
  boost::system::error_code ec;
  const json::value value = s.ok ? json::parse(s.json, ec) : json::value();
  if (!s.ok || ec || !value.is_object()) {
    std::fprintf(stderr, "%s failed: %s\n", what.c_str(), s.ok ? s.json.c_str() : s.error.c_str());
    std::exit(1);
  }
  return value.as_object();
}

double number(const json::object& o, const char* key) {
  return o.at(key).to_number<double>();
}

}  // namespace

int main() {
  const fs::path home =
      fs::temp_directory_path() / ("kestrova-audio-bridge-bench-" + std::to_string(getpid()));
  fs::create_directories(home / ".kestrova");
  std::ofstream(home / ".kestrova" / "onboarding.done") << "";
  setenv("HOME", home.c_str(), 1);
  fs::current_path(KESTROVA_SOURCE_DIR);
  const std::string deck =
      (fs::path(KESTROVA_SOURCE_DIR) / "tests" / "fixtures" / "decks" / "present-basic.html")
          .string();

  util::Runtime runtime(2, 2);
  WiredApplication wired(runtime);
  auto context = shell::gtk::build_context(shell::assets::ui_assets(), shell::assets::app_icons());
  if (!context) {
    std::fprintf(stderr, "no shell context\n");
    return 1;
  }
  if (auto built = wired.app.build(std::move(*context)); !built || !wired.app.ready()) {
    std::fprintf(stderr, "application not built: %s\n", built ? "" : built.error().text.c_str());
    return 1;
  }
  WebKitWebView* view = wired.app.shell().web_view("main");
  if (webkit_web_view_is_loading(view)) shell::testing::wait_loaded(view, "kestrova://localhost/");

  // Random bytes (getRandomValues fills at most 64 KiB a call), Base64'd in slices as the panel's
  // own helper does; kept in the page between the calls below.
  page(view, "building the recording",
       "const bytes = new Uint8Array(" + std::to_string(kBytes) +
           ");"
           "for (let i = 0; i < bytes.length; i += 65536)"
           "  crypto.getRandomValues(bytes.subarray(i, i + 65536));"
           "let binary = '';"
           "for (let i = 0; i < bytes.length; i += 0x8000)"
           "  binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));"
           "window.__benchAudio = btoa(binary);"
           "return {length: window.__benchAudio.length};");

  const std::string self = std::to_string(getpid());
  const std::string args = "{filePath: " + json::serialize(json::value(deck)) + ", slideIndex: 0";
  std::vector<double> saves, loads;
  // The peak before any save, after the first save (no load yet), and after all the runs.
  const long hwm_before = status_kb(self, "VmHWM:");
  long hwm_after_save = 0;
  for (int run = 0; run < kRuns; ++run) {
    const json::object saved =
        page(view, "save_audio",
             "const t0 = performance.now();"
             "await window.__KESTROVA_BRIDGE__.invoke('save_audio', " +
                 args +
                 ", audioBase64: window.__benchAudio, durationMs: 300000, ext: 'wav'});"
                 "return {ms: performance.now() - t0};");
    saves.push_back(number(saved, "ms"));
    if (run == 0) hwm_after_save = status_kb(self, "VmHWM:");

    const json::object loaded =
        page(view, "load_audio",
             "const t0 = performance.now();"
             "const r = await window.__KESTROVA_BRIDGE__.invoke('load_audio', " +
                 args +
                 "});"
                 "const ms = performance.now() - t0;"
                 "return {ms, same: r.ext === 'wav' && r.data.length === window.__benchAudio.length"
                 "  && r.data === window.__benchAudio};");
    if (!loaded.at("same").as_bool()) {
      std::fprintf(stderr, "load_audio answered other data than was saved\n");
      return 1;
    }
    loads.push_back(number(loaded, "ms"));
  }

  std::printf("audio through the bridge, %zu MB recording (%zu bytes as Base64), median of %d\n",
              kBytes >> 20, (kBytes + 2) / 3 * 4, kRuns);
  std::printf("  %-34s %10.1f ms\n", "save_audio", median(saves));
  std::printf("  %-34s %10.1f ms\n", "load_audio (data in the page)", median(loads));
  std::printf("  %-34s %10ld MB\n", "UI process VmHWM before the save", hwm_before >> 10);
  std::printf("  %-34s %10ld MB\n", "UI process VmHWM after the save", hwm_after_save >> 10);
  std::printf("  %-34s %10ld MB\n", "UI process VmHWM after all runs",
              status_kb(self, "VmHWM:") >> 10);
  for (const auto& pid : web_processes())
    std::printf("  %-34s %10ld MB\n", ("web process " + pid + " VmHWM").c_str(),
                status_kb(pid, "VmHWM:") >> 10);
  std::printf("  runs (save / load ms):");
  for (int i = 0; i < kRuns; ++i) std::printf(" %.0f/%.0f", saves[i], loads[i]);
  std::printf("\n");

  std::error_code ec;
  fs::remove_all(home, ec);
  return 0;
}
