#pragma once
// Deck format detection and splitting of a deck into its font links, styles and slide elements.
// Both functions are pure functions of the deck text (UTF-8, positions are byte offsets): no file
// access, no state, no failure. They are reentrant and may run on any thread at the same time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::deck {

// The format code of a deck, stored and shown by its name.
enum class SlideFormat : std::uint8_t {
  kestrova = 0,   // the product's own generator mark, or `div` slide elements
  tessarine = 1,  // `section` slide elements and neither of the above
  unknown = 2,    // not a supported deck
};

// "kestrova", "tessarine" or "unknown".
std::string_view slide_format_name(SlideFormat format);

// One slide element: its outer HTML copied unchanged from the deck, and its position in the list.
struct ExtractedSlide {
  std::string html;
  std::size_t index = 0;

  bool operator==(const ExtractedSlide&) const = default;
};

// A deck split for serving. Owns all its text.
struct ParsedPresentation {
  std::string font_links;  // the font link lines, each followed by "\n"
  std::string styles;      // the contents of the style blocks, each followed by "\n"
  std::vector<ExtractedSlide> extracted_slides;    // in document order; may be empty
  SlideFormat format_code = SlideFormat::unknown;  // as passed to parse_presentation

  bool operator==(const ParsedPresentation&) const = default;
};

// Classifies a deck. Never fails; anything unrecognised is SlideFormat::unknown.
SlideFormat detect_format(std::string_view html);

// Splits a deck. Never fails: a deck without recognisable slides gives no slides, and the caller
// decides what that means. `format` is stored unchanged in format_code.
ParsedPresentation parse_presentation(std::string_view html, SlideFormat format);

}  // namespace kestrova::deck
