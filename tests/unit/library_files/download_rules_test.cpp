// The pure rules of a download: scheme, HTML response, generator mark, saved file name.
#include <gtest/gtest.h>

#include <optional>

#include "library/download_rules.hpp"

namespace kestrova::library {
namespace {

TEST(DownloadRules, Scheme) {
  const struct {
    const char* url;
    bool ok;
  } cases[] = {
      {"http://example.com/deck.html", true},
      {"https://example.com/deck.html", true},
      {"https://", true},
      {"HTTP://example.com/deck.html", false},  // case-sensitive
      {"Https://example.com/deck.html", false},
      {" https://example.com/deck.html", false},  // nothing before it
      {"ftp://example.com/deck.html", false},
      {"file:///tmp/deck.html", false},
      {"http:/example.com", false},
      {"example.com/deck.html", false},
      {"", false},
  };
  // The URL goes into the failure message so a failing row names itself.
  for (const auto& c : cases) EXPECT_EQ(has_web_scheme(c.url), c.ok) << c.url;
}

// A response counts as HTML when its Content-Type contains text/html in any letter case, even
// inside a list, or when the address ends in ".html" or ".htm". An absent, empty or invalid type
// (a byte outside printable ASCII, with tab allowed) is accepted whatever the address.
TEST(DownloadRules, HtmlResponse) {
  const std::string page = "https://example.com/page";
  // The suffix rule looks at the end of the whole address string. The query in "x?file=deck.html"
  // ends in .html and passes, while "deck.html?v=2" and "deck.html#top" do not.
  const struct {
    std::optional<std::string> content_type;
    std::string url;
    bool ok;
  } cases[] = {
      {"text/html", page, true},
      {"text/html; charset=utf-8", page, true},
      {"TEXT/HTML", page, true},
      {"Text/Html;Charset=UTF-8", page, true},
      {"application/xhtml+xml, text/html", page, true},
      {std::nullopt, page, true},      // absent
      {"", page, true},                // empty
      {"text/plain\x80", page, true},  // a non-ASCII byte: counts as absent
      {"text/pl\xc3\xa1in", page, true},
      {"text/plain\x01", page, true},  // a control character likewise
      {"text/plain\tx", page, false},  // a tab is allowed
      {"text/plain", page, false},
      {"application/json", page, false},
      {"text/plain", "https://example.com/deck.html", true},
      {"text/plain", "https://example.com/deck.htm", true},
      {"text/plain", "https://example.com/deck.HTML", false},      // suffix case-sensitive
      {"text/plain", "https://example.com/deck.html?v=2", false},  // the whole address, query too
      {"text/plain", "https://example.com/x?file=deck.html", true},
      {"text/plain", "https://example.com/deck.html#top", false},
      {"text/plain", "https://example.com/deck.xhtml", false},
  };
  for (const auto& c : cases) {
    // is_html_response takes a pointer, with null meaning no header, so the optional is mapped
    // onto that pointer here.
    const std::string* type = c.content_type ? &*c.content_type : nullptr;
    EXPECT_EQ(is_html_response(type, c.url), c.ok)
        << (c.content_type ? *c.content_type : "(absent)") << " " << c.url;
  }
}

// The mark is a fixed pattern: meta name="generator" content= followed by a value starting with
// kestrova. Letter case is folded, even for a non-ASCII sign standing in for the first letter.
// Trailing text such as " 2.1" or "-skill" is accepted, but quotes, spacing and attribute order
// must match exactly.
TEST(DownloadRules, GeneratorMark) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {
      {R"(<meta name="generator" content="kestrova">)", true},
      {R"(<META NAME="GENERATOR" CONTENT="KESTROVA 2.1">)", true},  // any letter case
      {R"(<Meta Name="Generator" Content="Kestrova-skill">)", true},
      {"<meta name=\"generator\" content=\"\xE2\x84\xAA"
       "estrova\">",
       true},                                                     // Kelvin sign
      {R"(<meta name='generator' content='kestrova'>)", false},   // single quotes
      {R"(<meta  name="generator" content="kestrova">)", false},  // other spacing
      {R"(<meta name="generator"  content="kestrova">)", false},
      {R"(<meta name = "generator" content="kestrova">)", false},
      {R"(<meta content="kestrova" name="generator">)", false},  // attribute order
      {R"(<meta name="generator" content="tessarine">)", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(has_generator_mark(c.text), c.ok) << c.text;
}

TEST(DownloadRules, FileName) {
  const struct {
    const char* url;
    const char* name;
  } cases[] = {
      {"https://example.com/talks/deck.html", "deck.html"},
      {"https://example.com/talks/deck.html?v=2", "deck.html"},
      {"https://example.com/talks/deck.html?a=1?b=2", "deck.html"},
      {"https://example.com/deck.html#intro", "deck.html#intro"},  // the fragment stays
      {"https://example.com/deck.html?v=1#x", "deck.html"},
      {"https://example.com/talks/", "presentation.html"},      // trailing "/"
      {"https://example.com/talks/deck", "presentation.html"},  // no dot
      {"https://example.com/talks/deck?file=a.html", "presentation.html"},
      {"https://example.com/x?next=/talks/deck.html", "deck.html"},  // the last "/" of all
      {"https://example.com", "example.com"},                        // bare host with a dot
      {"https://localhost", "presentation.html"},
      {"https://example.com/.hidden", ".hidden"},
      {"https://example.com/..", ".."},
  };
  for (const auto& c : cases) EXPECT_EQ(downloaded_file_name(c.url), c.name) << c.url;
}

}  // namespace
}  // namespace kestrova::library
