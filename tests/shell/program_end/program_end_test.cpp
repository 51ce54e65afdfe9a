// The program ends as closing its main window ends it, also on SIGTERM, SIGINT and SIGHUP (status
// 0), and before it ends the main page stores what it still holds: the words typed a moment ago,
// long before the notes editor's own delayed save, and a narration take still recording. The
// program that ends is this test program started again, which lands in the child's branch below.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app_window.hpp"
#include "harness.hpp"
#include "shell/audio/recordings.hpp"
#include "support/processes.hpp"

namespace kestrova::shell::testing {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

constexpr const char* kHow = "KESTROVA_END_HOW";        // "close", or the signal's number
constexpr const char* kRecord = "KESTROVA_END_RECORD";  // set: a take is recording at the end
constexpr const char* kReady = "KESTROVA_END_READY";    // the descriptor told when to send it
constexpr const char* kLog = "KESTROVA_END_LOG";        // why the child gave up, if it did
constexpr const char* kName = "KESTROVA_END_NAME";      // names its screenshot
constexpr const char* kTyped = " kept words";           // as stored in the end

[[noreturn]] void give_up(const std::string& why) {
  std::ofstream(std::getenv(kLog), std::ios::app) << why << "\n";
  std::_Exit(90);
}

// Types the text at the end of the note, through the window, and waits until the editor shows it.
void type_into_notes(const std::string& text) {
  WebKitWebView* view = AppWindow::view();
  if (!AppWindow::type_at_end("bySlot('notes-editor-content')", text))
    give_up("the notes editor never took the focus");
  const std::string shown = "return bySlot('notes-editor-content')?.textContent.endsWith(" +
                            json::serialize(json::value(text)) + ") ?? false;";
  if (AppWindow::wait_for(view, shown, "true") != "true")
    give_up("the editor never showed the typed words: " +
            AppWindow::eval(view, "return bySlot('notes-editor-content')?.textContent ?? null;"));
}

// The child: the program with the sample deck presented, a note typed (and a take recording), then
// ended the way the test asks, at once: well within the editor's delay before it saves.
void end_if_child() {
  const char* how = std::getenv(kHow);
  if (how == nullptr) return;
  AppWindow::start({.name = "end",
                    .guide_seen = true,
                    .from_checkout = true,
                    .before_load = [](WebKitWebView* view) {
                      // The machine has no microphone; the application itself never turns this on.
                      webkit_settings_set_enable_mock_capture_devices(
                          webkit_web_view_get_settings(view), TRUE);
                    }});
  if (::testing::Test::HasFatalFailure()) give_up("the application did not start");
  const PresentedSample deck = present_sample();
  if (deck.file_json.empty()) give_up("the sample deck was not presented");
  WebKitWebView* view = AppWindow::view();
  // Commands answer in order: once this load is answered, the editor's own load of slide 0's note
  // has been applied, and cannot replace what is typed next.
  if (AppWindow::wait_for(view,
                          "if (!bySlot('notes-editor-content')) return false;"
                          "await window.__KESTROVA_BRIDGE__.invoke('load_notes', {filePath: " +
                              deck.file_json + "}); return true;",
                          "true") != "true")
    give_up("the notes editor never showed");
  if (std::getenv(kRecord) != nullptr) {
    if (!AppWindow::click("bySlot('audio-record')")) give_up("no record button");
    const std::string a_second_in =
        "const t = bySlot('audio-time')?.textContent ?? '';"
        "return t.startsWith('REC ') && !t.endsWith('0:00');";
    if (AppWindow::wait_for(view, a_second_in, "true") != "true") give_up("the take never ran");
  }
  // The window as it is about to end, then the last words, typed just before it ends.
  type_into_notes(" kept");
  AppWindow::screenshot("main", std::string("end-") + std::getenv(kName) + ".png");
  type_into_notes(" words");
  if (std::string(how) == "close") {
    g_idle_add(
        [](gpointer) -> gboolean {
          gtk_window_close(AppWindow::app().app.shell().window("main"));
          return G_SOURCE_REMOVE;
        },
        nullptr);
  } else {
    // Told from inside the loop that ends the program, so the signal finds it running.
    g_idle_add(
        [](gpointer) -> gboolean {
          const int ready = std::atoi(std::getenv(kReady));
          if (write(ready, "!", 1) != 1) give_up("could not tell the test");
          close(ready);
          return G_SOURCE_REMOVE;
        },
        nullptr);
  }
  AppWindow::app().app.run();
}

struct Ended {
  bool ended = false;  // the program ended by itself in time
  int status = -1;     // its exit status
  int signal = 0;      // the signal that ended it, if one did
  std::string log;     // why the child gave up
  fs::path home;       // its home folder
};

// Runs the program, which ends as `how` says ("close" or a signal's number) with a take recording
// when `record`.
Ended run_program(const std::string& name, const std::string& how, bool record) {
  const fs::path log_file =
      fs::temp_directory_path() / ("kestrova-end-" + std::to_string(getpid()) + "-" + how);
  fs::remove(log_file);
  int ready[2];
  if (pipe(ready) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    setenv(kHow, how.c_str(), 1);
    setenv(kName, name.c_str(), 1);
    setenv(kReady, std::to_string(ready[1]).c_str(), 1);
    setenv(kLog, log_file.c_str(), 1);
    if (record) setenv(kRecord, "1", 1);
    if (const int quiet = open("/dev/null", O_WRONLY); quiet >= 0) dup2(quiet, STDOUT_FILENO);
    execl("/proc/self/exe", "shell_program_end", "--gtest_filter=*ProgramEnding.*", nullptr);
    _exit(91);
  }
  close(ready[1]);
  Ended run;
  run.home = fs::temp_directory_path() / ("kestrova-end-test-" + std::to_string(child));
  // The bounds only keep a program that never gets there from holding the test for ever.
  if (how != "close") {
    pollfd told{ready[0], POLLIN, 0};
    char byte = 0;
    if (poll(&told, 1, 180'000) == 1 && read(ready[0], &byte, 1) == 1) kill(child, std::stoi(how));
  }
  close(ready[0]);
  const test::ChildEnd end = test::wait_for_end(child, std::chrono::seconds(60));
  run.ended = end.in_time;
  run.status = end.status;
  run.signal = end.signal;
  std::ifstream in(log_file);
  run.log.assign(std::istreambuf_iterator<char>(in), {});
  fs::remove(log_file);
  return run;
}

// The one deck's stored file under the data folder's `folder` (notes: NAME.json, recordings:
// NAME/meta.json), parsed; null when there is none.
json::value stored(const fs::path& home, const std::string& folder, const std::string& file) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(home / ".kestrova" / folder, ec)) {
    const fs::path path = file.empty() ? entry.path() : entry.path() / file;
    if (!fs::is_regular_file(path)) continue;
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    boost::system::error_code bad;
    json::value value = json::parse(text, bad);
    return bad ? json::value() : value;
  }
  return {};
}

// Slide 0's stored note text, or "" without one.
std::string slide_zero_note(const fs::path& home) {
  const json::value notes = stored(home, "notes", "");
  const json::value* note = notes.is_object() ? notes.as_object().if_contains("slides") : nullptr;
  note = note && note->is_object() ? note->as_object().if_contains("0") : nullptr;
  return note && note->is_string() ? std::string(note->as_string()) : std::string();
}

// Slide 0's stored take length in milliseconds, or 0 without one.
std::int64_t slide_zero_take_ms(const fs::path& home) {
  const json::value meta = stored(home, "audio", "meta.json");
  const json::value* take = meta.is_object() ? meta.as_object().if_contains("slides") : nullptr;
  take = take && take->is_object() ? take->as_object().if_contains("0") : nullptr;
  const json::value* ms =
      take && take->is_object() ? take->as_object().if_contains("duration_ms") : nullptr;
  return ms ? ms->to_number<std::int64_t>() : 0;
}

struct EndCase {
  const char* name;
  std::string how;
  bool record;
};

void PrintTo(const EndCase& c, std::ostream* out) {
  *out << c.name;
}

class ProgramEnding : public ::testing::TestWithParam<EndCase> {};

TEST_P(ProgramEnding, StoresTheNoteJustTypedAndTheTakeRecordingThenEndsWithStatusZero) {
  end_if_child();
  const EndCase& c = GetParam();
  const Ended run = run_program(c.name, c.how, c.record);
  EXPECT_TRUE(run.ended) << "the program was still running; " << run.log;
  EXPECT_EQ(run.signal, 0) << strsignal(run.signal);
  EXPECT_EQ(run.status, 0) << run.log;
  EXPECT_NE(slide_zero_note(run.home).find(kTyped), std::string::npos)
      << "stored: " << slide_zero_note(run.home);
  if (c.record) {
    EXPECT_GT(slide_zero_take_ms(run.home), 0);
  }
  std::error_code ec;
  fs::remove_all(run.home, ec);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ProgramEnding,
    ::testing::Values(EndCase{"SIGTERM_while_recording", std::to_string(SIGTERM), true},
                      EndCase{"SIGINT", std::to_string(SIGINT), false},
                      EndCase{"SIGHUP", std::to_string(SIGHUP), false},
                      EndCase{"closing_the_main_window", "close", false}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrova::shell::testing
