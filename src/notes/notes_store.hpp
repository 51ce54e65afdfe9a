#pragma once
// The notes of one deck: its notes file, filled on first use from the notes that travel with the
// deck (embedded blocks, else the sidecar). Errors are the texts the commands answer with.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "notes/note_map.hpp"
#include "util/result.hpp"

namespace kestrova::notes {

// The deck's embedded notes; nothing when it holds none or cannot be read as UTF-8 text (a deck
// that is not a regular file counts as unreadable and is never waited on).
std::optional<NoteMap> extract_inline_notes(std::string_view deck_path);
// The sidecar's notes; nothing when it is missing, unreadable or gives none.
std::optional<NoteMap> import_sidecar(std::string_view deck_path);
// The embedded notes when there are any, else the sidecar's; the two are never merged.
std::optional<NoteMap> import_notes(std::string_view deck_path);

// The notes file's slides when it exists (even empty); otherwise the imported notes, written to a
// new notes file only when something was found.
Result<NoteMap> load_notes(std::string_view deck_path);

// Stores the text under the slide's index; an empty text removes the slide's note.
Result<> save_note(std::string_view deck_path, std::uint64_t slide_index, const std::string& text);

// Imports again and overwrites the notes file with what was found. Prints its log line to
// standard error first.
Result<NoteMap> reload_sidecar_notes(std::string_view deck_path);

bool has_sidecar_notes(std::string_view deck_path);

// "[notes] reload_sidecar_notes file_path=" and the path as a quoted literal, with a line break.
std::string reload_log_line(std::string_view deck_path);

}  // namespace kestrova::notes
