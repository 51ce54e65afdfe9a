// The home folder on a disk that fills up, in the real window. Notes typed while the disk is full
// are kept: the notes card says why they could not be saved,
// the text survives a change of slide, the stored file keeps what it held, and once there is
// space again the note is stored without another keystroke and the line goes. A watched folder
// added then, and an image uploaded into a deck whose folder is read-only, say why they failed.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app_window.hpp"
#include "harness.hpp"
#include "shell/audio/recordings.hpp"

namespace kestrova::shell::testing {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

// The folder AppWindow makes the home folder.
fs::path home_to_be(const std::string& name) {
  return fs::temp_directory_path() / ("kestrova-" + name + "-test-" + std::to_string(getpid()));
}

class NotesOnAFullDisk : public ::testing::Test, protected AppWindow {
 protected:
  static void SetUpTestSuite() {
    // The mount namespace is the calling thread's; the threads that write files (the runtime's,
    // the command thread) all start after this, from this thread.
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      skip_ = std::string("no mount namespace of its own: ") + std::strerror(errno);
      return;
    }
    const fs::path home = home_to_be("full-disk");
    fs::create_directories(home);
    if (mount("tmpfs", home.c_str(), "tmpfs", 0, "size=4m") != 0) {
      skip_ = std::string("no tmpfs: ") + std::strerror(errno);
      return;
    }
    AppWindow::start({.name = "full-disk", .guide_seen = true, .from_checkout = true});
  }

  static void TearDownTestSuite() {
    if (!skip_.empty()) return;
    umount2(home_to_be("full-disk").c_str(), MNT_DETACH);
    AppWindow::remove_home();
  }

  void SetUp() override {
    if (!skip_.empty()) GTEST_SKIP() << skip_;
  }

  // Fills the disk with one file until it is full.
  static void fill_disk() {
    std::ofstream filler(home() / "filler", std::ios::binary);
    const std::string block(64 * 1024, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) &&
           filler.flush()) {
    }
  }

  static void free_disk() { fs::remove(home() / "filler"); }

  // Slide 0's note as stored, or "" without one.
  static std::string stored_note() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(home() / ".kestrova" / "notes", ec)) {
      if (entry.path().extension() != ".json") continue;
      std::ifstream in(entry.path());
      const std::string text((std::istreambuf_iterator<char>(in)), {});
      boost::system::error_code bad;
      const json::value notes = json::parse(text, bad);
      if (bad) return "unreadable: " + text;
      const json::value* note = notes.as_object().if_contains("slides");
      note = note ? note->as_object().if_contains("0") : nullptr;
      return note && note->is_string() ? std::string(note->as_string()) : std::string();
    }
    return {};
  }

  static std::string editor_text() {
    return eval(view(), "return bySlot('notes-editor-content')?.textContent ?? null;");
  }

  static std::string save_line() {
    return eval(view(), "return bySlot('notes-save-notice')?.textContent ?? null;");
  }

  // The element `slot` comes to show a line that begins with `start`; the system's own words of
  // the failure end it.
  static void expect_line(const std::string& slot, const std::string& start) {
    const std::string shown = "bySlot('" + slot + "')?.textContent";
    EXPECT_EQ(wait_for(view(),
                       "return " + shown + ".startsWith(" + json::serialize(json::value(start)) +
                           ") ?? false;",
                       "true"),
              "true")
        << eval(view(), "return " + shown + " ?? null;");
  }

  static inline std::string skip_;
};

TEST_F(NotesOnAFullDisk, KeepsTheNoteSaysWhyAndStoresItOnceThereIsSpace) {
  WebKitWebView* main = view();
  const PresentedSample deck = present_sample();
  ASSERT_FALSE(deck.file_json.empty());
  // Once this load is answered, the editor's own load of slide 0 has been applied.
  ASSERT_EQ(wait_for(main,
                     "if (!bySlot('notes-editor-content')) return false;"
                     "await window.__KESTROVA_BRIDGE__.invoke('load_notes', {filePath: " +
                         deck.file_json + "}); return true;",
                     "true"),
            "true");

  ASSERT_TRUE(type_at_end("bySlot('notes-editor-content')", " first"));
  ASSERT_TRUE(run_until([] { return stored_note().find(" first") != std::string::npos; }))
      << stored_note();
  const std::string before = stored_note();

  fill_disk();
  ASSERT_TRUE(type_at_end("bySlot('notes-editor-content')", " second"));
  const std::string full =
      "return bySlot('notes-save-notice')?.textContent.startsWith('Notes could not be saved: ') &&"
      " bySlot('notes-save-notice').textContent.includes('No space left on device');";
  EXPECT_EQ(wait_for(main, full, "true"), "true") << save_line();
  RecordProperty("save_line", save_line());
  AppWindow::screenshot("main", "notes-disk-full.png");
  // What was stored stays whole.
  EXPECT_EQ(stored_note(), before);

  // To slide 1 and back: the text not stored yet is shown again.
  ASSERT_NO_FATAL_FAILURE(press_right_to(1));
  ASSERT_EQ(eval(main,
                 "window.dispatchEvent(new KeyboardEvent('keydown', {key: 'ArrowLeft',"
                 " bubbles: true})); return true;"),
            "true");
  ASSERT_EQ(wait_for(main,
                     "const s = await window.__KESTROVA_BRIDGE__.invoke('get_presentation_state');"
                     "return s.current_slide;",
                     "0"),
            "0");
  EXPECT_EQ(wait_for(main,
                     "return bySlot('notes-editor-content')?.textContent.endsWith(' first second')"
                     " ?? false;",
                     "true"),
            "true")
      << editor_text();

  // Space again: stored without another keystroke, and the line goes.
  free_disk();
  EXPECT_TRUE(run_until([] { return stored_note().find(" first second") != std::string::npos; }))
      << stored_note();
  EXPECT_EQ(wait_for(main, "return bySlot('notes-save-notice') === undefined;", "true"), "true")
      << save_line();
  AppWindow::screenshot("main", "notes-disk-freed.png");
}

// Adding a watched folder while the disk is full: the card says why, the typed path stays, and
// the stored list is as it was.
TEST_F(NotesOnAFullDisk, AddingAWatchedFolderSaysWhy) {
  WebKitWebView* main = view();
  if (eval(main, "return location.pathname;") == "\"/present\"") {
    ASSERT_TRUE(click("byText('Back')"));
  }
  ASSERT_TRUE(click("byTitle('Settings')"));
  const fs::path talks = home() / "talks";
  fs::create_directories(talks);
  ASSERT_EQ(
      wait_for(
          main,
          "return (await window.__KESTROVA_BRIDGE__.invoke('get_watched_folders')).length > 0;",
          "true"),
      "true");
  std::ifstream before_file(home() / ".kestrova" / "folders.json");
  const std::string before((std::istreambuf_iterator<char>(before_file)), {});

  fill_disk();
  const std::string box =
      "document.querySelector('input[placeholder=\"Enter folder path, e.g. ~/presentations\"]')";
  ASSERT_TRUE(type_at_end(box, talks.string()));
  press_key(AppWindow::app().app.shell().window("main"), GDK_KEY_Return);
  expect_line("folders-action-notice",
              "Failed to add folder: Failed to write folders file: No space left on device");
  EXPECT_EQ(eval(main, "return " + box + ".value;"), json::serialize(json::value(talks.string())));
  AppWindow::screenshot("main", "folders-disk-full.png");
  std::ifstream after_file(home() / ".kestrova" / "folders.json");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after_file)), {}), before);

  // The next try, with space again, clears the line and adds the folder.
  free_disk();
  press_key(AppWindow::app().app.shell().window("main"), GDK_KEY_Return);
  EXPECT_EQ(
      wait_for(main,
               "return bySlot('folders-action-notice') === undefined && " + box + ".value === '';",
               "true"),
      "true");
}

gboolean choose_file(WebKitWebView*, WebKitFileChooserRequest* request, gpointer file) {
  const gchar* files[] = {static_cast<const fs::path*>(file)->c_str(), nullptr};
  webkit_file_chooser_request_select_files(request, files);
  return TRUE;
}

// An image uploaded into a slot of a deck in a read-only folder: the slot's control says why.
TEST_F(NotesOnAFullDisk, UploadingIntoAReadOnlyDeckFolderSaysWhy) {
  WebKitWebView* main = view();
  if (eval(main, "return location.pathname;") == "\"/present\"") {
    ASSERT_TRUE(click("byText('Back')"));
  }
  const fs::path folder = home() / "read-only-deck";
  fs::create_directories(folder);
  fs::copy_file(fs::path(KESTROVA_FIXTURES) / "decks" / "present-basic.html", folder / "deck.html",
                fs::copy_options::overwrite_existing);
  fs::path image = home() / "photo.png";
  std::ofstream(image, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n", 8);
  ASSERT_EQ(mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr), 0)
      << std::strerror(errno);
  ASSERT_EQ(mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);

  // The file chooser answers with the image, as the user choosing it would.
  const gulong handler =
      g_signal_connect(main, "run-file-chooser", G_CALLBACK(&choose_file), &image);
  ASSERT_TRUE(click("byTitle('Slides')"));
  ASSERT_NO_FATAL_FAILURE(open_from_address_box(folder / "deck.html"));
  ASSERT_TRUE(click("byTitle('Upload image \"hero\"')"));
  expect_line("upload-notice",
              "Image upload failed: Failed to create assets dir: Read-only file system");
  AppWindow::screenshot("main", "upload-read-only.png");
  g_signal_handler_disconnect(main, handler);
  umount2(folder.c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace kestrova::shell::testing
