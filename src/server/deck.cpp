/*
 * Loads a deck for presenting. It checks that the path names something, reads the bytes, refuses
 * text that is not valid UTF-8, classifies the format and parses the slides, failing with a
 * message at the first step that fails. The result shares the text and the parsed slides as
 * immutable snapshots.
 */
#include "server/deck.hpp"

#include <sys/stat.h>

#include "util/files.hpp"

namespace kestrova::server {

// Accepts only shortest-form UTF-8 with no surrogates and nothing above U+10FFFF. Lead bytes C0,
// C1 and F5 to FF are refused, and the range of the first continuation byte narrows for some lead
// bytes. For example, E0 needs A0 to BF, so E0 80 80 is refused.
bool is_valid_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = p + bytes.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;   // overlong
      if (c == 0xED) high = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;   // overlong
      if (c == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
      return false;
    }
    if (static_cast<std::size_t>(end - p) < length) return false;
    if (p[1] < low || p[1] > high) return false;
    for (std::size_t i = 2; i < length; ++i) {
      if (p[i] < 0x80 || p[i] > 0xBF) return false;
    }
    p += length;
  }
  return true;
}

Result<LoadedDeck> load_deck(const std::string& file_path) {
  struct stat info {};
  // A path with a NUL byte names no file (the system would see only the text before it).
  if (file_path.find('\0') != std::string::npos || ::stat(file_path.c_str(), &info) != 0)
    return fail("File not found: " + file_path);
  auto text = util::read_file(file_path);
  if (!text) return fail("Failed to read file: " + text.error().text);
  if (!is_valid_utf8(*text)) return fail("Failed to read file: stream did not contain valid UTF-8");
  const SlideFormat format = detect_format(*text);
  if (format == SlideFormat::unknown)
    return fail("This HTML file is not a supported slide format.");
  auto parsed = std::make_shared<const ParsedPresentation>(parse_presentation(*text, format));
  if (parsed->extracted_slides.empty()) return fail("No slides found in presentation.");
  return LoadedDeck{std::make_shared<const std::string>(std::move(*text)), std::move(parsed)};
}

}  // namespace kestrova::server
