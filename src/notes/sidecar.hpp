#pragma once
// The notes sidecar beside a deck: "talk.html" has "talk.notes.json", one JSON object whose members
// are either all SlideNotes objects (rich form) or all strings (plain form).
#include <filesystem>
#include <optional>
#include <string_view>

#include "notes/note_map.hpp"

namespace kestrova::notes {

// The deck's folder joined with its file stem and ".notes.json".
std::filesystem::path sidecar_path(std::string_view deck_path);

// The notes a sidecar's text gives: the rich form's converted notes when it keeps at least one,
// otherwise the plain form's members when there is at least one, otherwise nothing. Parse errors
// are never reported.
std::optional<NoteMap> import_sidecar_text(std::string_view text);

}  // namespace kestrova::notes
