// The sidecar: its place beside the deck and its two forms.
#include <gtest/gtest.h>

#include "notes/notes_store.hpp"
#include "notes/sidecar.hpp"
#include "notes_fixture.hpp"

namespace kestrova::notes::testing {
namespace {

// The last extension is replaced by ".notes.json", or the ending is appended when there is none.
// Earlier dots, spaces and non-ASCII letters are kept.
TEST(SidecarPath, StemAndEnding) {
  const struct {
    const char* deck;
    const char* sidecar;
  } cases[] = {
      {"/d/talk.html", "/d/talk.notes.json"},   {"/d/q3.final.html", "/d/q3.final.notes.json"},
      {"/d/README", "/d/README.notes.json"},    {"talk.htm", "talk.notes.json"},
      {"/d e/ünï.html", "/d e/ünï.notes.json"},
  };
  for (const auto& c : cases) EXPECT_EQ(sidecar_path(c.deck).string(), c.sidecar) << c.deck;
}

// A sidecar is either plain (every member a string, kept even when empty) or rich (every member a
// notes object rendered like an embedded block, with textless members dropped). Keys are kept as
// spelled. Mixing the forms, bad members, duplicates or an empty result give nullopt.
TEST(ImportSidecarText, Forms) {
  const struct {
    const char* name;
    const char* text;
    std::optional<NoteMap> notes;
  } cases[] = {
      {"plain", R"({"0":"Hello"})", NoteMap{{"0", "Hello"}}},
      {"rich title only", R"({"0":{"title":"T"}})", NoteMap{{"0", "**T**"}}},
      {"rich keeps keys as spelled", R"({"intro":{"script":"S"},"01":{"notes":["a"]}})",
       NoteMap{{"intro", "S"}, {"01", "- a"}}},
      {"rich drops members without text", R"({"0":{},"1":{"title":"T"}})", NoteMap{{"1", "**T**"}}},
      {"empty object member imports nothing", R"({"0":{}})", std::nullopt},
      {"plain keeps empty texts", R"({"0":""})", NoteMap{{"0", ""}}},
      {"plain keeps every member", R"({"0":"","1":"b"})", NoteMap{{"0", ""}, {"1", "b"}}},
      {"mixed forms fail both", R"({"0":"a","1":{"title":"T"}})", std::nullopt},
      {"a bad rich member fails the rich form", R"({"0":{"title":2}})", std::nullopt},
      {"empty object", "{}", std::nullopt},
      {"not an object", R"(["a"])", std::nullopt},
      {"duplicate keys", R"({"0":"a","0":"b"})", std::nullopt},
      {"not JSON", "notes", std::nullopt},
      {"numbers are no notes", R"({"0":1})", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(import_sidecar_text(c.text), c.notes) << c.name;
}

class SidecarFileTest : public NotesTest {};

// The sidecar is looked up from the deck path alone, so "talk.htm" finds the same file even though
// no such deck exists. A sidecar that cannot be read as text yields nothing.
TEST_F(SidecarFileTest, ReadBesideTheDeck) {
  const std::string deck = write(decks() / "talk.html", "<html></html>");
  EXPECT_FALSE(import_sidecar(deck).has_value());
  write(decks() / "talk.notes.json", R"({"2":"Two"})");
  EXPECT_EQ(import_sidecar(deck), (NoteMap{{"2", "Two"}}));
  // The deck itself need not exist.
  EXPECT_EQ(import_sidecar((decks() / "talk.htm").string()), (NoteMap{{"2", "Two"}}));
  write(decks() / "talk.notes.json", "{\"2\":\"\xff\"}");
  EXPECT_FALSE(import_sidecar(deck).has_value());
}

}  // namespace
}  // namespace kestrova::notes::testing
