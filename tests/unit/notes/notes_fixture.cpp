/*
 * Builds the notes fixture: the constructor makes the decks folder and registers the notes
 * commands in a private table that call() runs through. notes_file() places a deck's notes under a
 * hash of its path text, write() and read() hand off to shared test helpers, and notes_slide()
 * wraps one notes block in slide markup with a data-slide value.
 */
#include "notes_fixture.hpp"

#include "notes/notes_commands.hpp"
#include "support/run_command.hpp"
#include "util/path_hash.hpp"

namespace kestrova::notes::testing {

namespace fs = std::filesystem;

NotesTest::NotesTest() {
  fs::create_directories(decks());
  register_notes_commands(table_);
}

fs::path NotesTest::notes_file(const std::string& deck_path) const {
  return notes_folder() / (util::file_path_hash(deck_path) + ".json");
}

std::string NotesTest::write(const fs::path& path, const std::string& bytes) const {
  return test::write_file(path, bytes);
}

std::optional<std::string> NotesTest::read(const fs::path& path) const {
  return test::read_regular_file(path);
}

ipc::Answer NotesTest::call(const std::string& command, const boost::json::object& args) const {
  return test::run_command(table_, command, args);
}

std::string notes_slide(const std::string& data_slide, const std::string& block_json) {
  return "<div class=\"slide\" data-slide=\"" + data_slide +
         "\">\n<script type=\"application/json\" class=\"slide-notes\">" + block_json +
         "</script>\n</div>\n";
}

}  // namespace kestrova::notes::testing
