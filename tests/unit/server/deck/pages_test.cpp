// The pages built from the open deck.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "server/deck/pages.hpp"
#include "support/scratch_env.hpp"

namespace kestrova::server {
namespace {

// A missing fixture gives "", so the comparison fails instead of the test stopping.
std::string read_fixture(const std::string& name) {
  return test::read_regular_file(std::filesystem::path(KESTROVA_FIXTURES) / "decks" / "server" /
                                 name)
      .value_or("");
}

// The block goes before the last "</body>", matched without regard to ASCII case, and the tag
// keeps its own case. With no such tag the block is appended with no trailing newline. For
// example, "a</body>b</body>c" gives "a</body>b" + block + "</body>c". A tag that is incomplete or
// has a space inside does not match.
TEST(DeckPagesTest, ScriptGoesBeforeTheLastClosingBodyTag) {
  // The script is wrapped in <script> tags, with newlines on both sides and around its content.
  const std::string block = "\n<script>\nS();\n</script>\n";
  const struct {
    const char* name;
    std::string html;
    std::string page;
  } cases[] = {
      {"lower case", "<html><body>x</body></html>", "<html><body>x" + block + "</body></html>"},
      {"upper case keeps its case", "<HTML><BODY>x</BODY>\n</HTML>",
       "<HTML><BODY>x" + block + "</BODY>\n</HTML>"},
      {"mixed case", "a</BoDy>b", "a" + block + "</BoDy>b"},
      {"two closing tags: the second", "a</body>b</body>c", "a</body>b" + block + "</body>c"},
      {"none: appended, nothing after", "<div>no end", "<div>no end\n<script>\nS();\n</script>"},
      {"empty deck", "", "\n<script>\nS();\n</script>"},
      // Letters whose lower-case forms differ in length: the cut is made in the text itself.
      {"non-ASCII before", "\xc4\xb0\xc4\xb0\xe1\xba\x9e</body>",
       "\xc4\xb0\xc4\xb0\xe1\xba\x9e" + block + "</body>"},
      {"near miss is no tag", "</bod y></body", "</bod y></body\n<script>\nS();\n</script>"},
  };
  for (const auto& c : cases) EXPECT_EQ(inject_presenter_script(c.html, "S();"), c.page) << c.name;
}

TEST(DeckPagesTest, SingleSlidePageByteForByte) {
  EXPECT_EQ(
      single_slide_page("<link rel=\"stylesheet\" href=\"fonts.css\">\n",
                        ".slide { color: red; }\n", R"(<div class="slide"><h1>One</h1></div>)"),
      read_fixture("single-slide-expected.html"));
}

TEST(DeckPagesTest, SingleSlidePageWithoutFontsOrStyles) {
  // Empty fonts and styles still leave their line breaks, so "\n\n" follows the base tag.
  const std::string page = single_slide_page("", "", "<section>x</section>");
  EXPECT_TRUE(page.starts_with(
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"UTF-8\">\n<base href=\"/\">\n\n"
      "<style>\n\n/* Override: force single slide visible */\n.slide {\n"));
  EXPECT_TRUE(page.ends_with("</style>\n</head>\n<body>\n<section>x</section>\n</body>\n</html>"));
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // Text that looks like the template's markers is copied, never expanded.
  const std::string odd = single_slide_page("{{styles}}", "{{slide}}", "{{font_links}}");
  // Argument order in the page: fonts after the base tag, styles inside <style>, the slide inside
  // <body>.
  EXPECT_NE(odd.find("<base href=\"/\">\n{{styles}}\n<style>\n{{slide}}\n"), std::string::npos);
  EXPECT_TRUE(odd.ends_with("<body>\n{{font_links}}\n</body>\n</html>"));
}

TEST(DeckPagesTest, EmbeddedPagesArePresent) {
  EXPECT_FALSE(audience_page().empty());
  // The audience page frames the deck's root "/" in the iframe with id "s".
  EXPECT_NE(audience_page().find("<iframe id=\"s\" src=\"/\""), std::string_view::npos);
  EXPECT_FALSE(presenter_script().empty());
}

}  // namespace
}  // namespace kestrova::server
