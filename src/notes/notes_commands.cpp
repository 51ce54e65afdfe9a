/*
 * Registers four synchronous commands that read their arguments, call the notes store and turn its
 * result into a JSON answer. Each handler stops at the first argument error, before any file is
 * touched. Note maps are answered as JSON objects, save_note answers null and has_sidecar_notes
 * answers a boolean.
 */
#include "notes/notes_commands.hpp"

#include "notes/notes_store.hpp"

namespace kestrova::notes {

namespace json = boost::json;
using ipc::Args;
using ipc::Outcome;

namespace {

// A store error passes through unchanged; otherwise the map becomes a JSON object keyed by slide.
Outcome notes_answer(Result<NoteMap> notes) {
  if (!notes) return notes.error();
  return json::value(note_map_json(*notes));
}

}  // namespace

void register_notes_commands(ipc::CommandTable& table) {
  table.add_sync("load_notes", [](const Args& args) -> Outcome {
    auto path = args.text("filePath");
    if (!path) return path.error();
    return notes_answer(load_notes(*path));
  });

  table.add_sync("save_note", [](const Args& args) -> Outcome {
    auto path = args.text("filePath");
    if (!path) return path.error();
    auto slide_index = args.unsigned_int("slideIndex");
    if (!slide_index) return slide_index.error();
    auto text = args.text("text");
    if (!text) return text.error();
    return ipc::null_outcome(save_note(*path, *slide_index, *text));
  });

  table.add_sync("has_sidecar_notes", [](const Args& args) -> Outcome {
    auto path = args.text("filePath");
    if (!path) return path.error();
    return json::value(has_sidecar_notes(*path));
  });

  table.add_sync("reload_sidecar_notes", [](const Args& args) -> Outcome {
    auto path = args.text("filePath");
    if (!path) return path.error();
    return notes_answer(reload_sidecar_notes(*path));
  });
}

}  // namespace kestrova::notes
