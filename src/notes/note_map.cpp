/*
 * Builds a JSON object with one string member per slide key of the note map.
 */
#include "notes/note_map.hpp"

namespace kestrova::notes {

boost::json::object note_map_json(const NoteMap& notes) {
  boost::json::object out;
  out.reserve(notes.size());
  for (const auto& [key, text] : notes) out[key] = text;
  return out;
}

}  // namespace kestrova::notes
