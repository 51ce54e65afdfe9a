// Embedded notes blocks: which blocks count, the slide key rule, the counter, and the sample deck.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "notes/inline_notes.hpp"
#include "notes/notes_store.hpp"
#include "notes/text_search.hpp"
#include "notes_fixture.hpp"
#include "util/utf8.hpp"

namespace kestrova::notes::testing {
namespace {

namespace fs = std::filesystem;

// A key is an unsigned decimal with an optional single "+". Leading zeros are dropped ("007" gives
// "7"), and values up to 18446744073709551615 are accepted. Signs other than one plus, spaces,
// dots, letters and non-ASCII digits give no key.
TEST(SlideNumberKey, UnsignedDecimalRule) {
  const struct {
    const char* value;
    std::optional<std::string> key;
  } cases[] = {
      {"3", "3"},
      {"007", "7"},
      {"+7", "7"},
      {"0", "0"},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", std::nullopt},  // one past 64 bits
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-1", std::nullopt},
      {"++1", std::nullopt},
      {"x", std::nullopt},
      {"1x", std::nullopt},
      {" 1", std::nullopt},
      {"1.0", std::nullopt},
      {"\xd9\xa3", std::nullopt},  // an Arabic-Indic digit is no ASCII digit
  };
  for (const auto& c : cases) EXPECT_EQ(slide_number_key(c.value), c.key) << c.value;
}

// Only the ends are trimmed: the multi-byte spaces around "{a b}" go while its inner space stays.
// A letter at an end is kept.
TEST(TrimUnicodeSpace, BothEndsOnly) {
  EXPECT_EQ(util::trim_unicode_space(" \t\n{} \r\n"), "{}");
  EXPECT_EQ(util::trim_unicode_space("\xc2\xa0\xe3\x80\x80{a b}\xe2\x80\xa8\xc2\x85"), "{a b}");
  EXPECT_EQ(util::trim_unicode_space("\xe2\x80\x8b{}"),
            "\xe2\x80\x8b{}");  // ZERO WIDTH SPACE is no space
  EXPECT_EQ(util::trim_unicode_space(" \xc3\xa9 "), "\xc3\xa9");
  EXPECT_EQ(util::trim_unicode_space("  "), "");
}

// Returns the byte offset of the first case-insensitive match at or after the start offset, or
// npos when the needle does not fit in what remains.
TEST(FindAsciiNocase, PositionsInTheText) {
  EXPECT_EQ(find_ascii_nocase("ab<SCRIPT x", "<script"), 2u);
  EXPECT_EQ(find_ascii_nocase("<scrip", "<script"), std::string_view::npos);
  EXPECT_EQ(find_ascii_nocase("x Slide-Notes", "slide-notes"), 2u);
  EXPECT_EQ(find_ascii_nocase("sslide-notes", "slide-notes"), 1u);
  // Starting at offset 1 skips the match at 0, so the next "<script" is found at 8.
  EXPECT_EQ(find_ascii_nocase("<script><script", "<script", 1), 8u);
}

// Wraps the JSON between the given opening tag and a closing script tag.
std::string block(const std::string& tag, const std::string& json) {
  return tag + json + "</script>";
}

// A notes opening tag with no data-slide of its own, so blocks built from it take the counter's
// key.
const std::string kClass = "<script type=\"application/json\" class=\"slide-notes\">";

// A block's key comes from the last well-formed data-slide="..." value before it, else from a
// counter that every closed notes block advances, even one that fails or has no text. A title
// becomes bold text and a script is kept as is. The result is nullopt when no block yields a note.
TEST(ExtractInlineNotes, KeysAndBlocks) {
  const struct {
    const char* name;
    std::string deck;
    std::optional<NoteMap> notes;
  } cases[] = {
      {"numbered slides",
       notes_slide("3", R"({"title":"A"})") + notes_slide("5", R"({"script":"B"})"),
       NoteMap{{"3", "**A**"}, {"5", "B"}}},
      {"no data-slide: the counter",
       block(kClass, R"({"title":"A"})") + block(kClass, R"({"title":"B"})"),
       NoteMap{{"0", "**A**"}, {"1", "**B**"}}},
      {"leading zeros and plus",
       notes_slide("007", R"({"title":"A"})") + notes_slide("+8", R"({"title":"B"})"),
       NoteMap{{"7", "**A**"}, {"8", "**B**"}}},
      {"x before the second of three blocks gives its counter",
       block(kClass, R"({"title":"A"})") + notes_slide("x", R"({"title":"B"})") +
           "<div data-slide=\"y\">" + block(kClass, R"({"title":"C"})"),
       NoteMap{{"0", "**A**"}, {"1", "**B**"}, {"2", "**C**"}}},
      {"a block that fails to parse still advances the counter",
       block(kClass, R"({"title":"A"})") + block(kClass, "{not json") +
           block(kClass, R"({"title":"C"})"),
       NoteMap{{"0", "**A**"}, {"2", "**C**"}}},
      {"a block without text advances the counter",
       block(kClass, R"({"title":"","script":"","notes":[]})") + block(kClass, R"({"title":"B"})"),
       NoteMap{{"1", "**B**"}}},
      {"later duplicate wins",
       notes_slide("2", R"({"title":"first"})") + notes_slide("2", R"({"title":"second"})"),
       NoteMap{{"2", "**second**"}}},
      {"capitals in tag and class",
       block("<SCRIPT TYPE=\"application/json\" CLASS=\"Slide-Notes\">", R"({"title":"A"})"),
       NoteMap{{"0", "**A**"}}},
      {"capital close tag", kClass + R"({"title":"A"})" + "</SCRIPT>", NoteMap{{"0", "**A**"}}},
      {"single-quoted data-slide is not recognised",
       "<div data-slide='4'>" + block(kClass, R"({"title":"A"})"), NoteMap{{"0", "**A**"}}},
      {"data-slide without a closing quote",
       "<div data-slide=\"4>" + block(kClass, R"({"title":"A"})"), NoteMap{{"0", "**A**"}}},
      {"empty data-slide", "<div data-slide=\"\">" + block(kClass, R"({"title":"A"})"),
       NoteMap{{"0", "**A**"}}},
      {"overflowing data-slide", notes_slide("18446744073709551616", R"({"title":"A"})"),
       NoteMap{{"0", "**A**"}}},
      {"data-slide inside the block's own tag is not used",
       "<script data-slide=\"9\" class=\"slide-notes\">{\"title\":\"A\"}</script>",
       NoteMap{{"0", "**A**"}}},
      {"the last data-slide before the block wins",
       "<div data-slide=\"1\"></div><div data-slide=\"6\">" + block(kClass, R"({"title":"A"})"),
       NoteMap{{"6", "**A**"}}},
      {"attribute name is case-sensitive",
       "<div DATA-SLIDE=\"4\">" + block(kClass, R"({"title":"A"})"), NoteMap{{"0", "**A**"}}},
      {"other scripts are skipped and not counted",
       "<script>var a = 1;</script>" + block(kClass, R"({"title":"A"})"), NoteMap{{"0", "**A**"}}},
      {"a notes tag inside another script's content still counts",
       "<script>x = '" + block(kClass, R"({"title":"A"})") + "';</script>",
       NoteMap{{"0", "**A**"}}},
      {"content trimmed of Unicode white space",
       kClass + "\xc2\xa0\n " + R"({"title":"A"})" + "\xe3\x80\x80\n</script>",
       NoteMap{{"0", "**A**"}}},
      {"trailing text after the object fails the block", block(kClass, R"({"title":"A"} x)"),
       std::nullopt},
      {"duplicate key fails the block", block(kClass, R"({"title":"A","title":"B"})"),
       std::nullopt},
      {"a wrong member type fails the block", block(kClass, R"({"title":1})"), std::nullopt},
      {"an array is no notes object", block(kClass, R"(["A"])"), std::nullopt},
      {"no close tag: nothing more", kClass + R"({"title":"A"})", std::nullopt},
      {"an unclosed opening tag ends the scan",
       block(kClass, R"({"title":"A"})") + "<script class=\"slide-notes\"",
       NoteMap{{"0", "**A**"}}},
      {"no blocks", "<html><body><div class=\"slide\">x</div></body></html>", std::nullopt},
      {"empty", "", std::nullopt},
  };
  // The case name is printed so that a failing row in the table can be found.
  for (const auto& c : cases) EXPECT_EQ(extract_inline_notes_text(c.deck), c.notes) << c.name;
}

// The block opened for "B" ends at the first close tag after "C". That merged content fails to
// parse but still takes key 1, so "D" gets 2.
TEST(ExtractInlineNotes, CounterCountsOnlyClosedBlocks) {
  // The second block has no close tag of its own, so it swallows the third's: two blocks in all.
  const std::string deck = block(kClass, R"({"title":"A"})") + kClass + R"({"title":"B"})" +
                           kClass + R"({"title":"C"})" + "</script>" +
                           block(kClass, R"({"title":"D"})");
  EXPECT_EQ(extract_inline_notes_text(deck), (NoteMap{{"0", "**A**"}, {"2", "**D**"}}));
}

class DeckFileTest : public NotesTest {};

// The sample deck is found two folders above the fixtures folder. Only the key order and the start
// and end of slide 0's text are checked.
TEST_F(DeckFileTest, SampleDeckCarriesNineSlidesOfNotes) {
  const fs::path sample = fs::path(KESTROVA_FIXTURES).parent_path().parent_path() / "samples" /
                          "introducing-kestrova.html";
  const auto notes = extract_inline_notes(sample.string());
  ASSERT_TRUE(notes.has_value());
  std::vector<std::string> keys;
  for (const auto& [key, text] : *notes) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"0", "2", "3", "4", "5", "6", "7", "8", "9"}));
  EXPECT_TRUE(notes->at("0").starts_with("**Welcome**\n\nWelcome to Kestrova."));
  EXPECT_TRUE(notes->at("0").ends_with(
      "\n\n- Open the audience window before you start\n- Press the right arrow or Space to move "
      "on"));
}

// Any unreadable input yields no notes rather than an error: a deck with an extra trailing byte, a
// missing path, a directory, or a FIFO.
TEST_F(DeckFileTest, UnreadableDecksHaveNoNotes) {
  const std::string good = notes_slide("1", R"({"title":"A"})");
  EXPECT_TRUE(extract_inline_notes(write(decks() / "ok.html", good)).has_value());
  EXPECT_FALSE(extract_inline_notes(write(decks() / "latin1.html", good + "\xe9")).has_value());
  EXPECT_FALSE(extract_inline_notes((decks() / "missing.html").string()).has_value());
  EXPECT_FALSE(extract_inline_notes(decks().string()).has_value());
  const fs::path fifo = decks() / "fifo.html";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A FIFO with no writer would block a plain read, so this line only finishes if the call turns
  // it down without waiting.
  EXPECT_FALSE(extract_inline_notes(fifo.string()).has_value());  // returns at once
}

}  // namespace
}  // namespace kestrova::notes::testing
