#pragma once
// A deliberately plain second implementation of deck detection and splitting: every search starts
// again from its own position and compares byte by byte, and every step reads as the rule it
// follows. It is slow (quadratic and worse) and serves only as the reference that the fast
// scanner is compared against on small decks, in the unit tests and the fuzz target.
#include <string_view>

#include "deck/parser.hpp"

namespace kestrova::deck::literal {

SlideFormat detect_format(std::string_view text);
ParsedPresentation parse_presentation(std::string_view text, SlideFormat format);

}  // namespace kestrova::deck::literal
