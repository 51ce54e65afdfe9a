#pragma once
// The slide elements of a deck: `div` or `section` tags whose class list begins with "slide", each
// taken up to its matching close tag.
#include <string_view>
#include <vector>

#include "deck/parser.hpp"

namespace kestrova::deck {

std::vector<ExtractedSlide> extract_slides(std::string_view html);

}  // namespace kestrova::deck
