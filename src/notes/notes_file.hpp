#pragma once
// A deck's notes file: .kestrova/notes/HASH.json, HASH being file_path_hash of the deck path as the
// caller sent it, holding {"file_path": ..., "slides": {key: text}}.
#include <filesystem>
#include <string>
#include <string_view>

#include <boost/json/object.hpp>

#include "notes/note_map.hpp"
#include "util/result.hpp"

namespace kestrova::notes {

struct NotesFile {
  std::string file_path;
  NoteMap slides;
};

// The notes folder in the data folder ("Could not determine home directory"). Not created here.
Result<std::filesystem::path> notes_dir();
Result<std::filesystem::path> notes_file_path(std::string_view deck_path);

// "file_path" then "slides".
boost::json::object notes_file_json(const NotesFile& file);

// Both keys required, other keys skipped, every slide a string. The error is the reader's
// description ("missing field `slides`").
Result<NotesFile> read_notes_file(std::string_view text);

}  // namespace kestrova::notes
