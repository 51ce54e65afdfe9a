#pragma once
// The speaker-notes commands: load_notes, save_note, has_sidecar_notes, reload_sidecar_notes.
#include "ipc/dispatcher.hpp"

namespace kestrova::notes {

void register_notes_commands(ipc::CommandTable& table);

}  // namespace kestrova::notes
