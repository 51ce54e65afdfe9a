// A save of notes killed half-way leaves its temporary file in the notes folder; the next save
// into the folder removes it, and only it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "notes/notes_store.hpp"
#include "notes_fixture.hpp"
#include "support/file_limit.hpp"

namespace kestrova::notes::testing {
namespace {

using Names = std::vector<std::string>;

class NotesLeftoversTest : public NotesTest {
 protected:
  Names hidden() const {
    Names out;
    for (const auto& name : test::sorted_names(notes_folder()))
      if (name.starts_with('.')) out.push_back(name);
    return out;
  }
};

TEST_F(NotesLeftoversTest, ACrashedSavesTemporaryFileGoesWithTheNextSave) {
  const std::string deck = write(decks() / "talk.html", "<html></html>");
  const std::string other = write(decks() / "other.html", "<html></html>");
  ASSERT_TRUE(save_note(deck, 0, "kept").has_value());
  const std::string killed = test::in_child_killed_at_file_limit(
      1024, [&] { return save_note(deck, 1, std::string(8192, 'n')) ? "saved" : "failed"; });
  ASSERT_EQ(killed, "killed by signal " + std::to_string(SIGXFSZ));
  const std::string name = notes_file(deck).filename().string();
  ASSERT_EQ(hidden().size(), 1u);
  EXPECT_TRUE(hidden().front().starts_with("." + name + ".tmp-")) << hidden().front();
  // One of this process, in flight, stays.
  const std::string own = "." + name + ".tmp-" + std::to_string(::getpid()) + "-5-6";
  write(notes_folder() / own, "in flight");

  ASSERT_TRUE(save_note(other, 0, "another deck").has_value());
  EXPECT_EQ(hidden(), Names{own});
  EXPECT_EQ(load_notes(deck).value(), (NoteMap{{"0", "kept"}}));
}

}  // namespace
}  // namespace kestrova::notes::testing
