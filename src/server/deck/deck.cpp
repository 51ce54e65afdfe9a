#include "server/deck/deck.hpp"

#include "util/files.hpp"

namespace kestrova::server {

Result<LoadedDeck> load_deck(const std::string& file_path) {
  // A path with a NUL byte names no file (the system would see only the text before it).
  if (file_path.find('\0') != std::string::npos || !util::path_exists(file_path))
    return fail("File not found: " + file_path);
  auto text = util::read_text_file(file_path);
  if (!text) return fail("Failed to read file: " + text.error().text);
  const deck::SlideFormat format = deck::detect_format(*text);
  if (format == deck::SlideFormat::unknown)
    return fail("This HTML file is not a supported slide format.");
  auto parsed =
      std::make_shared<const deck::ParsedPresentation>(deck::parse_presentation(*text, format));
  if (parsed->extracted_slides.empty()) return fail("No slides found in presentation.");
  return LoadedDeck{std::make_shared<const std::string>(std::move(*text)), std::move(parsed)};
}

}  // namespace kestrova::server
