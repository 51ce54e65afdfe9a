/*
 * Finds an ASCII word in a text, ignoring letter case. Words that begin with a non-letter take a
 * faster path using memchr.
 */
#include "notes/text_search.hpp"

#include <cstring>

#include "util/ascii.hpp"

namespace kestrova::notes {

std::size_t find_ascii_nocase(std::string_view text, std::string_view lower_word,
                              std::size_t from) {
  // An empty word matches at from itself, even at the very end of the text.
  if (lower_word.empty()) return from <= text.size() ? from : std::string_view::npos;
  if (from >= text.size() || text.size() - from < lower_word.size()) return std::string_view::npos;
  const char first = lower_word.front();
  const bool letter = first >= 'a' && first <= 'z';
  // This is the last start at which the whole word still fits, so the comparison below never reads
  // past the text.
  const std::size_t last_start = text.size() - lower_word.size();
  for (std::size_t i = from; i <= last_start; ++i) {
    if (letter) {
      if (util::ascii_lower(text[i]) != first) continue;
    } else {
      // A word that starts with a non-letter ("<script"): jump straight to its next candidate.
      const void* hit = std::memchr(text.data() + i, first, last_start - i + 1);
      if (hit == nullptr) return std::string_view::npos;
      i = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    }
    std::size_t k = 1;
    while (k < lower_word.size() && util::ascii_lower(text[i + k]) == lower_word[k]) ++k;
    if (k == lower_word.size()) return i;
  }
  return std::string_view::npos;
}

}  // namespace kestrova::notes
