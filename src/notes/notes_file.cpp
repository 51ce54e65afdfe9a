/*
 * Finds a deck's notes file under the data folder and converts between NotesFile and its JSON
 * form. The file name comes from a hash of the deck path text.
 */
#include "notes/notes_file.hpp"

#include "util/data_dir.hpp"
#include "util/json.hpp"
#include "util/path_hash.hpp"
#include "util/stored_json.hpp"

namespace kestrova::notes {

namespace json = boost::json;

Result<std::filesystem::path> notes_dir() {
  auto data = util::data_dir();
  if (!data) return data.error();
  return *data / "notes";
}

Result<std::filesystem::path> notes_file_path(std::string_view deck_path) {
  auto folder = notes_dir();
  if (!folder) return folder.error();
  return *folder / (util::file_path_hash(deck_path) + ".json");
}

json::object notes_file_json(const NotesFile& file) {
  json::object out;
  out["file_path"] = file.file_path;
  out["slides"] = note_map_json(file.slides);
  return out;
}

Result<NotesFile> read_notes_file(std::string_view text) {
  NotesFile file;
  auto path = util::read_file_path_and_slides(
      text, "struct NotesFile", [&](std::string_view key, const json::value& value) -> Result<> {
        auto note = util::read_string_field(value);
        if (!note) return note.error();
        file.slides[std::string(key)] = std::move(*note);
        return {};
      });
  if (!path) return path.error();
  file.file_path = std::move(*path);
  return file;
}

}  // namespace kestrova::notes
