#pragma once
// Notes blocks embedded in a deck: script elements whose opening tag contains "slide-notes", each
// holding one SlideNotes object, keyed by the nearest data-slide="N" before the block.
#include <optional>
#include <string_view>

#include "notes/note_map.hpp"

namespace kestrova::notes {

// The notes found in a deck's text, or nothing when no block gives a note. One pass over the
// text: linear in its size however many blocks it holds.
std::optional<NoteMap> extract_inline_notes_text(std::string_view deck);

// The slide key that a data-slide value gives: its number in decimal when it is an unsigned
// decimal number ("+" allowed, 64 bits), otherwise nothing.
std::optional<std::string> slide_number_key(std::string_view value);

}  // namespace kestrova::notes
