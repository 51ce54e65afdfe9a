// Structured notes: reading the object and turning it into one note text.
#include <gtest/gtest.h>

#include "notes/slide_notes.hpp"
#include "util/json.hpp"

namespace kestrova::notes {
namespace {

// Reads one JSON case and converts it; a read error is recorded as a non-fatal failure and turns
// into std::nullopt, so the table loop keeps going, and the ADD_FAILURE is what tells a read error
// apart from the cases that expect std::nullopt.
std::optional<std::string> convert(std::string_view json) {
  auto notes = read_slide_notes(util::parse_json(json).value());
  if (!notes) {
    ADD_FAILURE() << json << ": " << notes.error().text;
    return std::nullopt;
  }
  return convert_rich_notes(*notes);
}

// Parts present are joined by a blank line in the order title, script, notes. The title is wrapped
// in "**", and each note becomes "- " plus its text on its own line. For example, the first case
// gives "**Why now**\n\nStart with the chart.\n\n- Costs\n- Reach". An empty title or script, an
// empty array and null all count as absent, and all absent gives std::nullopt. An empty string
// inside notes still yields "- ".
TEST(ConvertRichNotes, Texts) {
  const struct {
    const char* json;
    std::optional<std::string> text;
  } cases[] = {
      {R"({"title":"Why now","script":"Start with the chart.","notes":["Costs","Reach"]})",
       "**Why now**\n\nStart with the chart.\n\n- Costs\n- Reach"},
      {R"({"title":"T"})", "**T**"},
      {R"({"script":"line one\nline two"})", "line one\nline two"},
      {R"({"notes":["a",""]})", "- a\n- "},
      {R"({"notes":[""]})", "- "},
      {R"({"title":"T","notes":["a"]})", "**T**\n\n- a"},
      {R"({"title":"  "})", "**  **"},  // blanks count as given; nothing is trimmed
      {R"({"script":" x "})", " x "},
      {R"({"title":"","script":"","notes":[]})", std::nullopt},
      {R"({})", std::nullopt},
      {R"({"title":null,"script":null,"notes":null})", std::nullopt},
      {R"({"other":1,"title":"T"})", "**T**"},
      {R"({"title":"Café — ünïcode"})", "**Café — ünïcode**"},
  };
  for (const auto& c : cases) EXPECT_EQ(convert(c.json), c.text) << c.json;
}

// Each input here is valid JSON, so parse_json succeeds and only read_slide_notes fails. The full
// error text is compared, not just a prefix.
TEST(ReadSlideNotes, WrongShapesAreErrors) {
  const struct {
    const char* json;
    const char* error;
  } cases[] = {
      {R"("text")", "invalid type: string \"text\", expected struct SlideNotes"},
      {R"([])", "invalid type: sequence, expected struct SlideNotes"},
      {R"(null)", "invalid type: null, expected struct SlideNotes"},
      {R"({"title":1})", "invalid type: integer `1`, expected a string"},
      {R"({"script":true})", "invalid type: boolean `true`, expected a string"},
      {R"({"notes":"a"})", "invalid type: string \"a\", expected a sequence"},
      {R"({"notes":["a",null]})", "invalid type: null, expected a string"},
  };
  for (const auto& c : cases) {
    auto notes = read_slide_notes(util::parse_json(c.json).value());
    ASSERT_FALSE(notes) << c.json;
    EXPECT_EQ(notes.error().text, c.error) << c.json;
  }
}

}  // namespace
}  // namespace kestrova::notes
