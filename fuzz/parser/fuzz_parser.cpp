// Deck detection and splitting of arbitrary bytes: nothing crashes, every slide is a `div` or
// `section` element taken whole, the slides do not overlap, and on small inputs both functions
// agree with the plain reference implementation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "deck/parser.hpp"
#include "unit/deck/literal_parser.hpp"

namespace {

using kestrova::deck::ExtractedSlide;
using kestrova::deck::ParsedPresentation;
using kestrova::deck::SlideFormat;

void check(bool ok) {
  if (!ok) std::abort();
}

// Compares the start of s with word after lowering only ASCII capitals in s, so word must already
// be lower case; an s shorter than word never matches. For example, "<DIV class=x>" matches "<div
// class=".
bool starts_folded(std::string_view s, std::string_view word) {
  if (s.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// Applies the same comparison to the last word.size() bytes of s, so "...</SECTION>" ends with
// "</section>".
bool ends_folded(std::string_view s, std::string_view word) {
  return s.size() >= word.size() && starts_folded(s.substr(s.size() - word.size()), word);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const SlideFormat format = kestrova::deck::detect_format(text);
  check(format == SlideFormat::kestrova || format == SlideFormat::tessarine ||
        format == SlideFormat::unknown);
  const ParsedPresentation parsed = kestrova::deck::parse_presentation(text, format);
  check(parsed.format_code == format);
  // font_links is either empty or ends in a newline, which is why its size may run one byte past
  // the input's size below.
  check(parsed.font_links.empty() || parsed.font_links.back() == '\n');
  check(parsed.styles.size() <= size);
  check(parsed.font_links.size() <= size + 1);
  std::size_t slide_bytes = 0;
  // Slides must be numbered 0, 1, 2 in order, and each must open with a div or section class
  // attribute and close with the matching end tag, compared without regard to case.
  for (std::size_t i = 0; i < parsed.extracted_slides.size(); ++i) {
    const ExtractedSlide& slide = parsed.extracted_slides[i];
    check(slide.index == i);
    const bool div = starts_folded(slide.html, "<div class=");
    check(div || starts_folded(slide.html, "<section class="));
    check(ends_folded(slide.html, div ? "</div>" : "</section>"));
    slide_bytes += slide.html.size();
  }
  // The slides' sizes together may not exceed the input, as must hold if each slide is a separate,
  // non-overlapping piece of it.
  check(slide_bytes <= size);

  // The reference runs only on inputs of at most 2048 bytes, and there it must agree on the format
  // and on the whole parsed result.
  if (size <= 2048) {
    namespace literal = kestrova::deck::literal;
    check(literal::detect_format(text) == format);
    check(literal::parse_presentation(text, format) == parsed);
  }
  return 0;
}
