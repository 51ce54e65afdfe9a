// The notes file of a deck: when it is written, what wins, and what a damaged file does.
#include <gtest/gtest.h>

#include <filesystem>

#include "notes/notes_file.hpp"
#include "notes/notes_store.hpp"
#include "notes_fixture.hpp"
#include "support/file_limit.hpp"

namespace kestrova::notes::testing {
namespace {

namespace fs = std::filesystem;

// Each helper writes through write() and returns its string, which the tests then pass as the
// deck's key.
class NotesStoreTest : public NotesTest {
 protected:
  // Slide 3 carries a structured title and slide 5 a script, so after conversion they read
  // "**Three**" and "Five".
  std::string embedded_deck(const std::string& name = "talk.html") {
    return write(decks() / name, "<html><body>" + notes_slide("3", R"({"title":"Three"})") +
                                     notes_slide("5", R"({"script":"Five"})") + "</body></html>");
  }
  // One slide and no embedded notes, so only a sidecar file can supply notes for this deck.
  std::string plain_deck(const std::string& name = "talk.html") {
    return write(decks() / name, "<html><body><div class=\"slide\">x</div></body></html>");
  }
  // Any missing file is reported but does not stop the test: an empty NotesFile comes back so
  // later comparisons still run.
  NotesFile stored(const std::string& deck) {
    auto text = read(notes_file(deck));
    if (!text) {
      ADD_FAILURE() << "no notes file for " << deck;
      return {};
    }
    return read_notes_file(*text).value();
  }
};

// The first load converts embedded notes and writes them to the notes file; every later load reads
// only that file.
TEST_F(NotesStoreTest, LoadImportsEmbeddedNotesOnceAndWritesThem) {
  const std::string deck = embedded_deck();
  write(decks() / "talk.notes.json", R"({"0":"from the sidecar"})");
  const NoteMap expected{{"3", "**Three**"}, {"5", "Five"}};
  // The sidecar's "0" entry is missing from the result, because embedded notes are used instead of
  // the sidecar when both exist.
  EXPECT_EQ(load_notes(deck).value(), expected);  // embedded wins over the sidecar
  // Exact stored layout: two-space indent, file_path before slides, slide numbers as string keys,
  // and no newline at the end.
  EXPECT_EQ(*read(notes_file(deck)),
            "{\n  \"file_path\": \"" + deck +
                "\",\n  \"slides\": {\n    \"3\": \"**Three**\",\n    \"5\": \"Five\"\n  }\n}");
  // From now on the file is the only source.
  plain_deck();
  // The deck now has no notes, yet the result is unchanged because the notes file already exists.
  EXPECT_EQ(load_notes(deck).value(), expected);
}

TEST_F(NotesStoreTest, LoadFallsBackToTheSidecar) {
  const std::string deck = plain_deck();
  write(decks() / "talk.notes.json", R"({"0":{"title":"T"},"1":{"notes":["a"]}})");
  // Sidecar values may be plain strings or structured objects; objects get the same conversion as
  // embedded notes, so {"notes":["a"]} becomes "- a".
  EXPECT_EQ(load_notes(deck).value(), (NoteMap{{"0", "**T**"}, {"1", "- a"}}));
  EXPECT_EQ(stored(deck).slides, (NoteMap{{"0", "**T**"}, {"1", "- a"}}));
}

TEST_F(NotesStoreTest, NothingToImportWritesNothing) {
  const std::string deck = plain_deck();
  EXPECT_EQ(load_notes(deck).value(), NoteMap{});
  // An empty import creates neither the notes file nor its folder, which is why the next load
  // searches again.
  EXPECT_FALSE(fs::exists(notes_folder()));  // not even the folder
  // The next load looks again.
  write(decks() / "talk.notes.json", R"({"0":"Hello"})");
  EXPECT_EQ(load_notes(deck).value(), (NoteMap{{"0", "Hello"}}));
}

TEST_F(NotesStoreTest, SaveCreatesTheFileAndThenTheSidecarIsIgnored) {
  const std::string deck = plain_deck();
  EXPECT_EQ(load_notes(deck).value(), NoteMap{});
  // Saving creates the notes file, so the sidecar written next is never read.
  ASSERT_TRUE(save_note(deck, 2, "Two"));
  write(decks() / "talk.notes.json", R"({"0":"Hello"})");
  EXPECT_EQ(load_notes(deck).value(), (NoteMap{{"2", "Two"}}));
}

TEST_F(NotesStoreTest, SaveDoesNotImport) {
  const std::string deck = embedded_deck();
  ASSERT_TRUE(save_note(deck, 0, "Zero"));
  // Saving does not first import slides 3 and 5; the new file holds only the saved note.
  EXPECT_EQ(load_notes(deck).value(), (NoteMap{{"0", "Zero"}}));
}

TEST_F(NotesStoreTest, SaveTextsAndRemovals) {
  const std::string deck = plain_deck();
  // Empty text means removal, but on a missing file the save still writes a file with an empty
  // slides map.
  ASSERT_TRUE(save_note(deck, 0, ""));  // creates a file with no slides
  EXPECT_EQ(*read(notes_file(deck)), "{\n  \"file_path\": \"" + deck + "\",\n  \"slides\": {}\n}");
  ASSERT_TRUE(save_note(deck, 1, "one"));
  ASSERT_TRUE(save_note(deck, 2, " "));  // white space alone is a text
  ASSERT_TRUE(save_note(deck, 1, "uno \"quoted\"\n\xc3\xa9"));
  // The largest 64-bit slide number is kept as its full decimal key.
  ASSERT_TRUE(save_note(deck, 18446744073709551615u, "last"));
  EXPECT_EQ(
      stored(deck).slides,
      (NoteMap{{"1", "uno \"quoted\"\n\xc3\xa9"}, {"2", " "}, {"18446744073709551615", "last"}}));
  ASSERT_TRUE(save_note(deck, 2, ""));
  // Removing a note that was never there is not an error and leaves the map unchanged.
  ASSERT_TRUE(save_note(deck, 7, ""));  // absent: nothing happens
  EXPECT_EQ(stored(deck).slides,
            (NoteMap{{"1", "uno \"quoted\"\n\xc3\xa9"}, {"18446744073709551615", "last"}}));
  EXPECT_EQ(stored(deck).file_path, deck);
}

TEST_F(NotesStoreTest, PathsAreKeysExactlyAsGiven) {
  const std::string deck = plain_deck();
  // This names the same file as deck through "/./", but it is a different string, so it gets its
  // own notes file, its own notes and its own file_path.
  const std::string other = (decks() / "." / "talk.html").string();
  ASSERT_TRUE(save_note(deck, 0, "a"));
  ASSERT_TRUE(save_note(other, 0, "b"));
  EXPECT_EQ(load_notes(deck).value(), (NoteMap{{"0", "a"}}));
  EXPECT_EQ(load_notes(other).value(), (NoteMap{{"0", "b"}}));
  EXPECT_EQ(stored(other).file_path, other);
}

// For each damaged content, load fails with a message starting with the given text and leaves the
// file in place. A later save moves it aside as "<name>.damaged-..." and starts a new file holding
// only the saved note. Invalid UTF-8 is reported as a read failure, not a parse failure.
TEST_F(NotesStoreTest, DamagedNotesFile) {
  const std::string deck = embedded_deck();
  const struct {
    const char* content;
    const char* error;
  } cases[] = {
      {R"({"file_path":"x"})", "Failed to parse notes file: missing field `slides`"},
      {R"({"slides":{}})", "Failed to parse notes file: missing field `file_path`"},
      {R"({"file_path":"x","slides":{"0":1}})",
       "Failed to parse notes file: invalid type: integer `1`, expected a string"},
      {R"({"file_path":"x","slides":[]})",
       "Failed to parse notes file: invalid type: sequence, expected a map"},
      {R"({"file_path":"x","slides":{},"slides":{}})",
       "Failed to parse notes file: duplicate key `slides` at line 1 column 37"},
      {R"([])", "Failed to parse notes file: invalid type: sequence, expected struct NotesFile"},
      {"{\"file_path\":\"x\",\"slides\"", "Failed to parse notes file: EOF while parsing a value"},
      {"", "Failed to parse notes file: EOF while parsing a value"},
      {"{\"file_path\":\"\xff\",\"slides\":{}}",
       "Failed to read notes file: stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    // The folder is cleared each round, so afterwards the listing holds exactly the new file and
    // one kept copy.
    fs::remove_all(notes_folder());
    write(notes_file(deck), c.content);
    auto loaded = load_notes(deck);
    ASSERT_FALSE(loaded) << c.content;
    // Only the start is compared because the text goes on with the kept-copy note checked below.
    EXPECT_TRUE(loaded.error().text.starts_with(c.error)) << loaded.error().text;
    EXPECT_EQ(read(notes_file(deck)), c.content) << "the damaged file stays until a note is saved";
    // The damaged file is kept beside itself, and the new note starts a new file.
    ASSERT_TRUE(save_note(deck, 0, "x")) << c.content;
    EXPECT_EQ(load_notes(deck).value(), (NoteMap{{"0", "x"}}));
    const auto names = test::sorted_names(notes_folder());
    ASSERT_EQ(names.size(), 2u);
    // The copy is expected second, after the notes file, whose name is the start of the copy's
    // name.
    EXPECT_TRUE(names[1].starts_with(notes_file(deck).filename().string() + ".damaged-"));
    EXPECT_EQ(read(notes_folder() / names[1]), c.content);
    // The path named in load's error is the copy found in the folder after the save.
    EXPECT_TRUE(loaded.error().text.ends_with(" (the unreadable file was kept as " +
                                              (notes_folder() / names[1]).string() + ")"))
        << loaded.error().text;
  }
  // Extra keys are skipped.
  write(notes_file(deck), R"({"version":2,"file_path":"old","slides":{"1":"a"}})");
  // Unknown keys are ignored, and file_path "old" is not compared with the deck path on load.
  EXPECT_EQ(load_notes(deck).value(), (NoteMap{{"1", "a"}}));
  // Reloading replaces a damaged file, kept beside itself first.
  fs::remove_all(notes_folder());
  write(notes_file(deck), "damaged");
  ::testing::internal::CaptureStderr();
  // Reload rebuilds from the embedded notes even over a damaged file; stderr is captured so the
  // log line stays out of the test output.
  EXPECT_EQ(reload_sidecar_notes(deck).value(), (NoteMap{{"3", "**Three**"}, {"5", "Five"}}));
  ::testing::internal::GetCapturedStderr();
  // The damaged file is kept as a copy before being replaced, which gives two entries.
  EXPECT_EQ(test::sorted_names(notes_folder()).size(), 2u);
  EXPECT_EQ(load_notes(deck).value(), (NoteMap{{"3", "**Three**"}, {"5", "Five"}}));
}

TEST_F(NotesStoreTest, NotesFileThatIsAFolder) {
  const std::string deck = plain_deck();
  fs::create_directories(notes_file(deck));
  auto loaded = load_notes(deck);
  ASSERT_FALSE(loaded);
  // The OS error text is passed through after the "Failed to read notes file: " prefix.
  EXPECT_EQ(loaded.error().text, "Failed to read notes file: Is a directory (os error 21)");
}

TEST_F(NotesStoreTest, ReloadReplacesEditedNotes) {
  const std::string deck = plain_deck();
  write(decks() / "talk.notes.json", R"({"0":"Hello"})");
  ASSERT_TRUE(save_note(deck, 4, "edited"));
  ::testing::internal::CaptureStderr();
  auto reloaded = reload_sidecar_notes(deck);
  ::testing::internal::GetCapturedStderr();
  // Reload drops the saved edit on slide 4 and takes the sidecar's notes wholesale, then stores
  // them.
  EXPECT_EQ(reloaded.value(), (NoteMap{{"0", "Hello"}}));
  EXPECT_EQ(stored(deck).slides, (NoteMap{{"0", "Hello"}}));
}

TEST_F(NotesStoreTest, ReloadWithNothingKeepsTheFile) {
  const std::string deck = plain_deck();
  ASSERT_TRUE(save_note(deck, 4, "edited"));
  const auto before = read(notes_file(deck));
  ::testing::internal::CaptureStderr();
  auto reloaded = reload_sidecar_notes(deck);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(reloaded);
  // With no embedded or sidecar notes, reload fails and leaves the existing notes file exactly as
  // it was.
  EXPECT_EQ(reloaded.error().text, "No embedded or sidecar notes found");
  EXPECT_EQ(read(notes_file(deck)), before);
  // The log line is written even when the reload then fails.
  EXPECT_EQ(err, "[notes] reload_sidecar_notes file_path=\"" + deck + "\"\n");
}

TEST_F(NotesStoreTest, ReloadLogLineComesFirstEvenWithoutHome) {
  const std::string deck = embedded_deck();
  ::unsetenv("HOME");
  ::testing::internal::CaptureStderr();
  auto reloaded = reload_sidecar_notes(deck);
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Without HOME the password database may still name a home folder; only a failure is checked.
  if (!reloaded) {
    EXPECT_EQ(reloaded.error().text, "Could not determine home directory");
  }
  // The log line must appear whatever the outcome, so it is written before any home folder lookup.
  EXPECT_EQ(err, "[notes] reload_sidecar_notes file_path=\"" + deck + "\"\n");
}

TEST(ReloadLogLine, Quoting) {
  const struct {
    std::string path;
    const char* line;
  } cases[] = {
      {"/d/talk.html", "/d/talk.html"},
      {"/d/\"q\".html", "/d/\\\"q\\\".html"},
      {"C:\\d\\t.html", "C:\\\\d\\\\t.html"},
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {std::string("a\0b", 3), "a\\0b"},
      {"\x1b[1m\x7f", "\\u{1b}[1m\\u{7f}"},
      {"\xc2\x85", "\\u{85}"},
      {"caf\xc3\xa9 \xe2\x80\x94", "caf\xc3\xa9 \xe2\x80\x94"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reload_log_line(c.path),
              std::string("[notes] reload_sidecar_notes file_path=\"") + c.line + "\"\n");
  }
}

// True when the deck has embedded notes or a sidecar file exists. The sidecar's content is not
// read, and no call creates the notes folder.
TEST_F(NotesStoreTest, HasSidecarNotes) {
  EXPECT_TRUE(has_sidecar_notes(embedded_deck("a.html")));
  const std::string plain = plain_deck("b.html");
  EXPECT_FALSE(has_sidecar_notes(plain));
  write(decks() / "b.notes.json", "not even JSON");  // content is not checked
  EXPECT_TRUE(has_sidecar_notes(plain));
  EXPECT_FALSE(has_sidecar_notes((decks() / "missing.html").string()));
  EXPECT_FALSE(fs::exists(notes_folder()));
}

TEST_F(NotesStoreTest, WriteFailuresAreReported) {
  const std::string deck = embedded_deck();
  // A regular file where the data folder would go makes folder creation fail, for both the import
  // that load does and for save.
  write(home() / ".kestrova", "a file where the data folder should be");
  auto loaded = load_notes(deck);
  ASSERT_FALSE(loaded);
  EXPECT_TRUE(loaded.error().text.starts_with("Failed to create notes directory: "))
      << loaded.error().text;
  auto saved = save_note(deck, 0, "x");
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().text.starts_with("Failed to create notes directory: "));

  fs::remove(home() / ".kestrova");

  // Files may not grow in the child: every write of a notes file fails there, and the file that
  // was there before is left whole.
  ASSERT_TRUE(save_note(deck, 9, "kept"));
  const auto before = read(notes_file(deck));
  // Each step in the child appends one line, and the joined text is what the child returns. Both
  // save and reload fail to write. The earlier file stays "intact". With the file removed, load
  // tries to write the re-imported embedded notes and fails too.
  EXPECT_EQ(test::in_child_with_file_limit(
                0,
                [&] {
                  std::string out;
                  auto saved = save_note(deck, 1, "new");
                  out += saved ? "saved\n" : saved.error().text + "\n";
                  auto reloaded = reload_sidecar_notes(deck);
                  out += reloaded ? "reloaded\n" : reloaded.error().text + "\n";
                  out += read(notes_file(deck)) == before ? "intact\n" : "changed\n";
                  fs::remove(notes_file(deck));
                  auto loaded = load_notes(deck);
                  out += loaded ? "loaded\n" : loaded.error().text + "\n";
                  return out;
                }),
            "Failed to write notes file: File too large (os error 27)\n"
            "Failed to write notes file: File too large (os error 27)\n"
            "intact\n"
            "Failed to write notes file: File too large (os error 27)\n");
}

}  // namespace
}  // namespace kestrova::notes::testing
