// Splitting a deck: its font link lines, its style text and its slide elements, each gathered by
// its own pass over the same text.
#include <cstring>
#include <string>
#include <string_view>

#include "deck/byte_search.hpp"
#include "deck/parser.hpp"
#include "deck/slide_elements.hpp"

namespace kestrova::deck {
namespace {

// The length of the Unicode White_Space character encoded in UTF-8 at `at`, or 0 when the bytes
// there are anything else (an invalid sequence included).
std::size_t white_space_length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0u;
  };
  const unsigned b0 = byte(0);
  if (b0 == ' ' || (b0 >= '\t' && b0 <= '\r')) return 1;
  if (b0 == 0xC2) return byte(1) == 0x85 || byte(1) == 0xA0 ? 2 : 0;  // U+0085, U+00A0
  if (b0 == 0xE1) return byte(1) == 0x9A && byte(2) == 0x80 ? 3 : 0;  // U+1680
  if (b0 == 0xE3) return byte(1) == 0x80 && byte(2) == 0x80 ? 3 : 0;  // U+3000
  if (b0 != 0xE2) return 0;
  const unsigned b1 = byte(1);
  const unsigned b2 = byte(2);
  if (b1 == 0x80) {
    // U+2000..U+200A, U+2028, U+2029, U+202F
    return (b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF ? 3 : 0;
  }
  return b1 == 0x81 && b2 == 0x9F ? 3 : 0;  // U+205F
}

// Lines whose trimmed form begins with "<link" and that contain "font", both in lower case, kept
// whole without their line end ("\n", or "\r\n").
std::string font_link_lines(std::string_view text) {
  std::string out;
  for (std::size_t line = 0; line < text.size();) {
    const std::size_t newline = scan::find_byte(text, line, '\n');
    std::size_t start = line;
    for (std::size_t w; (w = white_space_length(text, start)) != 0 && start < newline;) start += w;
    if (start < newline && text.compare(start, 5, "<link") == 0) {
      std::size_t end = newline;
      if (newline < text.size() && text[newline - 1] == '\r') --end;
      if (text.substr(start, end - start).find("font") != std::string_view::npos) {
        out.append(text.substr(line, end - line));
        out.push_back('\n');
      }
    }
    line = newline + 1;
  }
  return out;
}

// The contents of the style blocks, from the ">" of each "<style" up to its "</style>".
std::string style_text(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t open = scan::find_folded(text, pos, "<style");
    if (open == text.size()) break;
    const std::size_t gt = scan::find_byte(text, open, '>');
    if (gt == text.size()) break;
    const std::size_t close = scan::find_folded(text, gt + 1, "</style>");
    if (close == text.size()) break;
    out.append(text.substr(gt + 1, close - gt - 1));
    out.push_back('\n');
    pos = close + 8;
  }
  return out;
}

}  // namespace

ParsedPresentation parse_presentation(std::string_view html, SlideFormat format) {
  ParsedPresentation parsed;
  parsed.font_links = font_link_lines(html);
  parsed.styles = style_text(html);
  parsed.extracted_slides = extract_slides(html);
  parsed.format_code = format;
  return parsed;
}

}  // namespace kestrova::deck
