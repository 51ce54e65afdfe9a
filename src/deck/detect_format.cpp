// Deck classification: the generator mark or `div` slide tags make a deck ours, `section` slide
// tags one of the other generator, anything else is unknown.
#include <string_view>

#include "deck/byte_search.hpp"
#include "deck/parser.hpp"

namespace kestrova::deck {
namespace {

// The meta tag up to the product word, without its closing quote, so that a version behind the
// word still matches.
constexpr std::string_view kGeneratorProbe = R"(<meta name="generator" content="kestrova)";

// A slide tag as the detector knows it: `<TAG class=Qslide` followed by Q again or one blank,
// Q being a double or single quote. `tag` is the tag name with its "<" and the blank after it.
bool slide_tag_at(std::string_view text, std::size_t at, std::string_view tag) {
  if (!scan::equals_folded_at(text, at, tag)) return false;
  std::size_t p = at + tag.size();
  if (!scan::equals_folded_at(text, p, "class=")) return false;
  p += 6;
  if (p >= text.size()) return false;
  const char quote = text[p];
  if (quote != '"' && quote != '\'') return false;
  if (!scan::equals_folded_at(text, p + 1, "slide")) return false;
  p += 6;
  return p < text.size() && (text[p] == quote || text[p] == ' ');
}

}  // namespace

std::string_view slide_format_name(SlideFormat format) {
  switch (format) {
    case SlideFormat::kestrova:
      return "kestrova";
    case SlideFormat::tessarine:
      return "tessarine";
    case SlideFormat::unknown:
      break;
  }
  return "unknown";
}

SlideFormat detect_format(std::string_view html) {
  // One pass over the tag openings: the generator mark and `div` slides decide at once; a
  // `section` slide decides only when neither of those occurs anywhere.
  bool section_seen = false;
  for (std::size_t p = scan::find_byte(html, 0, '<'); p < html.size();
       p = scan::find_byte(html, p + 1, '<')) {
    if (p + 1 >= html.size()) break;
    switch (html[p + 1] | 0x20) {
      case 'm':
        if (scan::equals_folded_at(html, p, kGeneratorProbe)) return SlideFormat::kestrova;
        break;
      case 'd':
        if (slide_tag_at(html, p, "<div ")) return SlideFormat::kestrova;
        break;
      case 's':
        if (!section_seen && slide_tag_at(html, p, "<section ")) section_seen = true;
        break;
      default:
        break;
    }
  }
  return section_seen ? SlideFormat::tessarine : SlideFormat::unknown;
}

}  // namespace kestrova::deck
