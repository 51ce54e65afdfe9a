/*
 * Reads a sidecar's JSON into notes, trying the rich form first. The plain form is tried only when
 * the rich form gives nothing. Each form fails as a whole on one wrong member and gives nothing
 * when it ends empty.
 */
#include "notes/sidecar.hpp"

#include "notes/slide_notes.hpp"
#include "util/json.hpp"

namespace kestrova::notes {

namespace json = boost::json;

namespace {

std::optional<NoteMap> rich_form(const json::object& object) {
  NoteMap notes;
  for (const auto& member : object) {
    auto slide = read_slide_notes(member.value());
    if (!slide) return std::nullopt;  // one bad member fails the whole form
    // A member whose parts are all absent or empty is dropped. A rich object made only of such
    // members falls back to the plain reading, which then fails on its first object member.
    if (auto text = convert_rich_notes(*slide)) notes[std::string(member.key())] = std::move(*text);
  }
  if (notes.empty()) return std::nullopt;
  return notes;
}

std::optional<NoteMap> plain_form(const json::object& object) {
  NoteMap notes;
  for (const auto& member : object) {
    if (!member.value().is_string()) return std::nullopt;
    notes[std::string(member.key())] = std::string(member.value().get_string());
  }
  if (notes.empty()) return std::nullopt;
  return notes;
}

}  // namespace

std::filesystem::path sidecar_path(std::string_view deck_path) {
  const std::filesystem::path deck(deck_path);
  return deck.parent_path() / (deck.stem().string() + ".notes.json");
}

std::optional<NoteMap> import_sidecar_text(std::string_view text) {
  auto document = util::parse_json(text);
  if (!document || !document->is_object()) return std::nullopt;
  if (auto rich = rich_form(document->get_object())) return rich;
  return plain_form(document->get_object());
}

}  // namespace kestrova::notes
