#pragma once
// The pure steps of downloading a deck by its web address: which addresses are fetched, which
// responses count as HTML, the generator mark a downloaded deck must carry, and the name the copy
// is saved under.
#include <cstddef>
#include <string>
#include <string_view>

namespace kestrova::library {

// Bytes of a response body read at most; a longer body is refused.
inline constexpr std::size_t kMaxDownloadBytes = 10'000'000;

// True when the address begins with "http://" or "https://", exactly as written.
bool has_web_scheme(std::string_view url);

// Whether a response is taken as HTML: its Content-Type (null when absent) contains "text/html" in
// any letter case, is empty or absent, or the address itself ends with ".html" or ".htm". A value
// with a byte other than a tab or visible ASCII counts as absent.
bool is_html_response(const std::string* content_type, std::string_view url);

// Whether the deck carries the product's generator mark, in any letter case but with the quotes
// and single blanks as written.
bool has_generator_mark(std::string_view text);

// The file name a downloaded deck is saved under (before the "kestrova-" prefix): the text after
// the address's last "/" up to its first "?", or "presentation.html" when that is empty or has no
// ".". A "#" fragment stays part of the name.
std::string downloaded_file_name(std::string_view url);

}  // namespace kestrova::library
