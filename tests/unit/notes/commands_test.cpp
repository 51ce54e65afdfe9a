// The notes commands through the command table: answer shapes and argument decoding.
#include <gtest/gtest.h>

#include <filesystem>

#include "notes_fixture.hpp"
#include "util/json.hpp"

namespace kestrova::notes::testing {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

// Adds nothing to NotesTest; it groups the command-table cases.
class NotesCommandsTest : public NotesTest {};

// Every answer is JSON text: a boolean, an object of slide keys to note text, or null after a
// save. Unknown argument keys such as "extra" are ignored.
TEST_F(NotesCommandsTest, AnswerShapes) {
  const std::string deck = write(decks() / "talk.html", notes_slide("3", R"({"title":"T"})"));
  const std::string bare = write(decks() / "bare.html", "<html></html>");

  // A deck whose only notes are embedded still answers true, while a bare page answers false.
  EXPECT_EQ(call("has_sidecar_notes", {{"filePath", deck}}).json, "true");
  EXPECT_EQ(call("has_sidecar_notes", {{"filePath", bare}}).json, "false");

  // A deck with nothing saved and nothing embedded is no error: the answer is an empty object.
  const ipc::Answer empty = call("load_notes", {{"filePath", bare}});
  EXPECT_TRUE(empty.ok);
  EXPECT_EQ(empty.json, "{}");

  const ipc::Answer loaded = call("load_notes", {{"filePath", deck}, {"extra", 1}});
  EXPECT_TRUE(loaded.ok);
  // The embedded block for slide "3" comes back with its title rendered in bold.
  EXPECT_EQ(loaded.json, R"({"3":"**T**"})");

  const ipc::Answer saved =
      call("save_note", {{"filePath", deck}, {"slideIndex", 0}, {"text", "a \"b\"\n"}});
  EXPECT_TRUE(saved.ok);
  EXPECT_EQ(saved.json, "null");
  // The saved note is merged with the embedded one, and its quote and line break come back
  // JSON-escaped.
  EXPECT_EQ(call("load_notes", {{"filePath", deck}}).json, R"({"0":"a \"b\"\n","3":"**T**"})");

  ::testing::internal::CaptureStderr();
  const ipc::Answer reloaded = call("reload_sidecar_notes", {{"filePath", deck}});
  ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(reloaded.ok);
  // The reload answers only the embedded notes, so the note saved for slide "0" is no longer in
  // the answer.
  EXPECT_EQ(reloaded.json, R"({"3":"**T**"})");
}

// Failures answer with ok false and the message as a JSON string.
TEST_F(NotesCommandsTest, ErrorsAnswerAsText) {
  const std::string bare = write(decks() / "bare.html", "<html></html>");
  ::testing::internal::CaptureStderr();
  const ipc::Answer reloaded = call("reload_sidecar_notes", {{"filePath", bare}});
  // Each reload logs the command name and the quoted path as one line.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[notes] reload_sidecar_notes file_path=\"" + bare + "\"\n");
  EXPECT_FALSE(reloaded.ok);
  EXPECT_EQ(reloaded.json, R"("No embedded or sidecar notes found")");

  // A notes file without a "slides" member fails to parse. The answer carries the parser's wording
  // and names where the file was set aside.
  write(notes_file(bare), R"({"file_path":"x"})");
  const ipc::Answer loaded = call("load_notes", {{"filePath", bare}});
  EXPECT_FALSE(loaded.ok);
  // The text as the Part words it, then where the damaged file was kept.
  EXPECT_TRUE(loaded.json.starts_with(
      R"("Failed to parse notes file: missing field `slides` (the unreadable file was kept as )"))
      << loaded.json;
}

// Arguments use camelCase keys: "file_path" is not accepted. slideIndex must be a non-negative
// whole number, not a string or a fraction, and text must not be null.
TEST_F(NotesCommandsTest, ArgumentErrorsChangeNothing) {
  const std::string deck = write(decks() / "talk.html", notes_slide("3", R"({"title":"T"})"));
  const struct {
    const char* command;
    json::object args;
    std::string answer;
  } cases[] = {
      {"save_note",
       {{"filePath", deck}, {"slideIndex", 0}},
       "invalid args `text` for command `save_note`: command save_note missing required key "
       "text"},
      {"save_note",
       {{"slideIndex", 0}},
       "invalid args `filePath` for command `save_note`: command save_note missing required key "
       "filePath"},
      {"save_note",
       {{"filePath", deck}, {"slideIndex", -1}, {"text", "x"}},
       "invalid args `slideIndex` for command `save_note`: "},
      {"save_note",
       {{"filePath", deck}, {"slideIndex", 1.5}, {"text", "x"}},
       "invalid args `slideIndex` for command `save_note`: "},
      {"save_note",
       {{"filePath", deck}, {"slideIndex", "1"}, {"text", "x"}},
       "invalid args `slideIndex` for command `save_note`: "},
      {"save_note",
       {{"filePath", deck}, {"slideIndex", 1}, {"text", nullptr}},
       "invalid args `text` for command `save_note`: "},
      {"load_notes", {}, "invalid args `filePath` for command `load_notes`: "},
      {"load_notes", {{"file_path", deck}}, "invalid args `filePath` for command `load_notes`: "},
      {"has_sidecar_notes", {{"filePath", 3}}, "invalid args `filePath` for command "},
      {"reload_sidecar_notes", {}, "invalid args `filePath` for command `reload_sidecar_notes`"},
  };
  for (const auto& c : cases) {
    const ipc::Answer answer = call(c.command, c.args);
    EXPECT_FALSE(answer.ok) << c.command;
    // Every error answer must itself parse as a JSON string; only its start is compared.
    const json::value text = util::parse_json(answer.json).value();
    ASSERT_TRUE(text.is_string()) << answer.json;
    EXPECT_TRUE(std::string_view(text.get_string()).starts_with(c.answer)) << answer.json;
  }
  // No failed call creates the notes folder, so argument errors never leave anything on disk.
  EXPECT_FALSE(fs::exists(notes_folder()));
}

}  // namespace
}  // namespace kestrova::notes::testing
