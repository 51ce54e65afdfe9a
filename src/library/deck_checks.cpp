/*
 * Answers the deck-file queries by reading the file as text, detecting its slide format and, for
 * validation, parsing it to count slides. A missing file or unsupported content becomes an answer
 * value. Only a failed read of an existing file becomes an error, carrying the prefix added by
 * read_deck.
 */
#include "library/deck_checks.hpp"

#include <boost/json/object.hpp>

#include "deck/parser.hpp"
#include "util/files.hpp"

namespace kestrova::library {

namespace json = boost::json;

namespace {

// A path with a NUL byte names no file (the system would see only the text before it).
bool exists(const std::string& path) {
  // The NUL check comes before the filesystem lookup, so such a path is reported as absent rather
  // than being looked up under a shortened name.
  return path.find('\0') == std::string::npos && util::path_exists(path);
}

Result<std::string> read_deck(const std::string& path) {
  auto text = util::read_text_file(path);
  if (!text) return fail("Failed to read file: " + text.error().text);
  return text;
}

json::value optional_text(const std::optional<std::string>& text) {
  return text ? json::value(*text) : json::value(nullptr);
}

}  // namespace

json::value to_json_value(const ValidationResult& result) {
  json::object object;
  object["valid"] = result.valid;
  object["slide_count"] = result.slide_count;
  object["error"] = optional_text(result.error);
  object["format"] = optional_text(result.format);
  return object;
}

Result<std::string> detect_file_format(const std::string& path) {
  // A missing file is not an error here; it yields the unknown format's name.
  if (!exists(path)) return std::string(deck::slide_format_name(deck::SlideFormat::unknown));
  auto text = read_deck(path);
  if (!text) return text.error();
  return std::string(deck::slide_format_name(deck::detect_format(*text)));
}

Result<ValidationResult> validate_presentation(const std::string& path) {
  if (!exists(path)) return ValidationResult{false, 0, "File not found", std::nullopt};
  auto text = read_deck(path);
  if (!text) return text.error();
  const deck::SlideFormat format = deck::detect_format(*text);
  if (format == deck::SlideFormat::unknown)
    return ValidationResult{false, 0, "Not a supported slide format.", std::nullopt};
  const std::string name(deck::slide_format_name(format));
  const std::size_t slides = deck::parse_presentation(*text, format).extracted_slides.size();
  // A recognised format that parses to zero slides still reports its format name, unlike the
  // unknown-format case, which leaves format empty.
  if (slides == 0) return ValidationResult{false, 0, "No slides found in presentation.", name};
  return ValidationResult{true, slides, std::nullopt, name};
}

}  // namespace kestrova::library
