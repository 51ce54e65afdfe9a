#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "deck/parser.hpp"
#include "unit/deck/literal_parser.hpp"

namespace kestrova::deck {
namespace {

std::vector<std::string> slide_htmls(const ParsedPresentation& p) {
  std::vector<std::string> out;
  for (const ExtractedSlide& s : p.extracted_slides) out.push_back(s.html);
  return out;
}

TEST(SlideFormatName, NamesEachCode) {
  EXPECT_EQ(slide_format_name(SlideFormat::kestrova), "kestrova");
  EXPECT_EQ(slide_format_name(SlideFormat::tessarine), "tessarine");
  EXPECT_EQ(slide_format_name(SlideFormat::unknown), "unknown");
  EXPECT_EQ(static_cast<int>(SlideFormat::kestrova), 0);
  EXPECT_EQ(static_cast<int>(SlideFormat::tessarine), 1);
  EXPECT_EQ(static_cast<int>(SlideFormat::unknown), 2);
}

TEST(DetectFormat, Table) {
  const struct {
    std::string_view text;
    SlideFormat expected;
  } cases[] = {
      {"", SlideFormat::unknown},
      {"<html><body><p>hello</p></body></html>", SlideFormat::unknown},
      // The generator mark: a version behind the product word still matches; order, blanks and
      // double quotes must be as written, letter case does not matter.
      {R"(<meta name="generator" content="kestrova 2.4.1">)", SlideFormat::kestrova},
      {R"(<META NAME="Generator" CONTENT="KESTROVA">)", SlideFormat::kestrova},
      {R"(<meta content="kestrova" name="generator">)", SlideFormat::unknown},
      {R"(<meta name='generator' content='kestrova'>)", SlideFormat::unknown},
      {R"(<meta  name="generator" content="kestrova">)", SlideFormat::unknown},
      {R"(<meta name="generator" content="kestrov">)", SlideFormat::unknown},
      // div slides, both quotes, a second class, upper case.
      {R"(<div class="slide">)", SlideFormat::kestrova},
      {R"(<div class='slide'>)", SlideFormat::kestrova},
      {R"(<div class="slide title">)", SlideFormat::kestrova},
      {R"(<DIV CLASS="SLIDE">)", SlideFormat::kestrova},
      // Not slides: a longer class name, class not first, two blanks, mismatched quotes, the
      // class value left unclosed, the text ending right after the word.
      {R"(<div class="slides">)", SlideFormat::unknown},
      {R"(<div class="slide-1">)", SlideFormat::unknown},
      {R"(<div id="a" class="slide">)", SlideFormat::unknown},
      {R"(<div  class="slide">)", SlideFormat::unknown},
      {R"(<div class = "slide">)", SlideFormat::unknown},
      {R"(<div class="slide'>)", SlideFormat::unknown},
      {R"(<div class="slide>)", SlideFormat::unknown},
      {R"(<div class="slide)", SlideFormat::unknown},
      {"<div class=\"slide\t\">", SlideFormat::unknown},
      // section slides, and div slides winning over them wherever they are.
      {R"(<section class="slide">)", SlideFormat::tessarine},
      {R"(<Section class='slide intro'>)", SlideFormat::tessarine},
      {R"(<section class="slide"></section><div class="slide"></div>)", SlideFormat::kestrova},
      {R"(<section class='slide'><meta name="generator" content="kestrova">)",
       SlideFormat::kestrova},
      {R"(<section class="slideshow">)", SlideFormat::unknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detect_format(c.text), c.expected) << c.text;
    EXPECT_EQ(literal::detect_format(c.text), c.expected) << c.text;
  }
}

TEST(ParseSlides, Table) {
  using V = std::vector<std::string>;
  const struct {
    std::string_view text;
    V expected;
  } cases[] = {
      {"", {}},
      {R"(<meta name="generator" content="kestrova 1.0"><p>no slides</p>)", {}},
      {R"(<DIV CLASS="SLIDE"><H1>Hi</H1></DIV>)", {R"(<DIV CLASS="SLIDE"><H1>Hi</H1></DIV>)"}},
      {R"(<div class="slides">a</div><div class="slide-x">b</div>)", {}},
      {R"(<div class="slide two">a</div>)", {R"(<div class="slide two">a</div>)"}},
      {R"(<section class="slide">S</section><div class="slide">D</div>)",
       {R"(<section class="slide">S</section>)", R"(<div class="slide">D</div>)"}},
      {R"(<div id="x" class="slide">a</div><div  class="slide">b</div>)", {}},
      // The class value left unclosed is still a slide here.
      {R"(<div class="slide>a</div>)", {R"(<div class="slide>a</div>)"}},
      // A text ending right after the probe, or right after the opening tag.
      {R"(<div class="slide)", {}},
      {R"(<div class="slide">)", {}},
      {R"(<div class="slide")", {}},
      // A non-ASCII letter after the word: passed over, the next slide is still found.
      {"<div class=\"slide\xC3\xA9\">a</div><div class=\"slide\">b</div>",
       {R"(<div class="slide">b</div>)"}},
      {R"(<div class="slide">1</div><div class='slide'>2</div>)",
       {R"(<div class="slide">1</div>)", R"(<div class='slide'>2</div>)"}},
      // A nested slide stays inside its parent.
      {R"(<div class="slide"><div class="slide">in</div></div><p>)",
       {R"(<div class="slide"><div class="slide">in</div></div>)"}},
      // An unclosed slide is dropped; the complete one after it becomes the first entry.
      {R"(<div class="slide"><p>x</p><div class="slide">y</div>)",
       {R"(<div class="slide">y</div>)"}},
      // Only the slide's own tag name counts.
      {R"(<div class="slide"><section>a</div></section>)",
       {R"(<div class="slide"><section>a</div>)"}},
      {R"(<section class="slide"><div>a</section></div>)",
       {R"(<section class="slide"><div>a</section>)"}},
      // The open marker is a substring test; the close marker must be whole.
      {R"(<div class="slide"><divx>a</divx></div>)", {}},
      {R"(<div class="slide">a</div ><div class="slide">b</div>)",
       {R"(<div class="slide">b</div>)"}},
      {R"(<div class="slide">a</DIV>)", {R"(<div class="slide">a</DIV>)"}},
      // Markers count wherever they are: comments, scripts, attribute values.
      {R"(<div class="slide"><!-- <div> --></div></div>)",
       {R"(<div class="slide"><!-- <div> --></div></div>)"}},
      {R"(<div class="slide"><p title="</div>">a</p></div>)",
       {R"(<div class="slide"><p title="</div>)"}},
      // The opening tag ends at its first ">", even inside an attribute value.
      {R"(<div class="slide" title="</div>">a</div>)",
       {R"(<div class="slide" title="</div>">a</div>)"}},
      // An opening marker whose ">" never comes fails the candidate; the one inside it fails too.
      {R"(<div class="slide"><div class="slide" )", {}},
      // A failed outer candidate lets the slides inside it be found on their own.
      {R"(<div class="slide"><div class="slide">a</div><div class="slide">b</div>)",
       {R"(<div class="slide">a</div>)", R"(<div class="slide">b</div>)"}},
  };
  for (const auto& c : cases) {
    const ParsedPresentation fast = parse_presentation(c.text, SlideFormat::kestrova);
    EXPECT_EQ(slide_htmls(fast), c.expected) << c.text;
    for (std::size_t i = 0; i < fast.extracted_slides.size(); ++i) {
      EXPECT_EQ(fast.extracted_slides[i].index, i) << c.text;
    }
    EXPECT_EQ(slide_htmls(literal::parse_presentation(c.text, SlideFormat::kestrova)), c.expected)
        << c.text;
  }
}

TEST(ParseFontLinks, Table) {
  const struct {
    std::string_view text;
    std::string_view expected;
  } cases[] = {
      {"", ""},
      {"  <link href=\"https://fonts.example/css\" rel=\"stylesheet\">\n<p>",
       "  <link href=\"https://fonts.example/css\" rel=\"stylesheet\">\n"},
      {"<LINK href=\"fonts.css\">\n", ""},
      {"<p><link href=\"fonts.css\">\n", ""},
      {"<link href=\"a.css\" rel=\"stylesheet\">\n", ""},
      {"<link href=\"FONTS.css\">\n", ""},
      {"<link font=1>\r\n\t<link font=2> \r\n", "<link font=1>\n\t<link font=2> \n"},
      {"<link font>", "<link font>\n"},
      // Unicode white space is trimmed for the test and kept in the line; a zero-width space is
      // not white space.
      {"\xC2\xA0\xE3\x80\x80<link font>\n", "\xC2\xA0\xE3\x80\x80<link font>\n"},
      {"\xE2\x80\x8B<link font>\n", ""},
      {"<style>\n<link font>\n</style>", "<link font>\n"},
      {"a\n<link f>font\nb <link font>\n", "<link f>font\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_presentation(c.text, SlideFormat::unknown).font_links, c.expected) << c.text;
    EXPECT_EQ(literal::parse_presentation(c.text, SlideFormat::unknown).font_links, c.expected)
        << c.text;
  }
}

TEST(ParseStyles, Table) {
  const struct {
    std::string_view text;
    std::string_view expected;
  } cases[] = {
      {"", ""},
      {R"(<style media="screen">a{}</style>)", "a{}\n"},
      {"<style>a</style>x<STYLE>b</Style>", "a\nb\n"},
      {"<style>a</style><style>b", "a\n"},
      {"<style>a</style><style", "a\n"},
      {"<styles>x</style>", "x\n"},
      {R"(<div class="slide"><style>.s{}</style></div>)", ".s{}\n"},
      {"<style></style>", "\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_presentation(c.text, SlideFormat::unknown).styles, c.expected) << c.text;
    EXPECT_EQ(literal::parse_presentation(c.text, SlideFormat::unknown).styles, c.expected)
        << c.text;
  }
}

TEST(ParsePresentation, KeepsTheGivenFormatAndCopiesTheDeckText) {
  const std::string deck =
      "<html><head>\n"
      "  <link href=\"https://fonts.example/css2?family=Inter\" rel=\"stylesheet\">\n"
      "<style>body{margin:0}</style>\n"
      "</head><body>\n"
      "<section class=\"slide\"><h1>One</h1></section>\n"
      "<section class='slide'><h1>Two</h1></section>\n"
      "</body></html>\n";
  const ParsedPresentation p = parse_presentation(deck, SlideFormat::kestrova);
  EXPECT_EQ(p.format_code, SlideFormat::kestrova);  // stored as given, not detected again
  EXPECT_EQ(p.font_links,
            "  <link href=\"https://fonts.example/css2?family=Inter\" "
            "rel=\"stylesheet\">\n");
  EXPECT_EQ(p.styles, "body{margin:0}\n");
  ASSERT_EQ(p.extracted_slides.size(), 2u);
  EXPECT_EQ(p.extracted_slides[0],
            (ExtractedSlide{"<section class=\"slide\"><h1>One</h1></section>", 0}));
  EXPECT_EQ(p.extracted_slides[1],
            (ExtractedSlide{"<section class='slide'><h1>Two</h1></section>", 1}));
  EXPECT_EQ(detect_format(deck), SlideFormat::tessarine);
}

}  // namespace
}  // namespace kestrova::deck
