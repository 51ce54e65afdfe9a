#pragma once
// The slide elements of a deck: `div` or `section` tags whose class list begins with "slide", each
// taken up to its matching close tag.
#include <string_view>
#include <vector>

#include "server/deck/parser/parser.hpp"

namespace kestrova::server {

std::vector<ExtractedSlide> extract_slides(std::string_view html);

}  // namespace kestrova::server
