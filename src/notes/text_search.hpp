#pragma once
// Searches over a deck's own bytes: positions found are positions in that text.
#include <cstddef>
#include <string_view>

namespace kestrova::notes {

// The first occurrence of `lower_word` (lower-case ASCII) at or after `from`, ASCII letters
// compared without case; npos when there is none.
std::size_t find_ascii_nocase(std::string_view text, std::string_view lower_word,
                              std::size_t from = 0);

}  // namespace kestrova::notes
