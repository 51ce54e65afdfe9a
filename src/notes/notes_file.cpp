#include "notes/notes_file.hpp"

#include "util/data_dir.hpp"
#include "util/json.hpp"
#include "util/path_hash.hpp"

namespace kestrova::notes {

namespace json = boost::json;

namespace {

Result<NoteMap> read_slides(const json::value& value) {
  if (!value.is_object()) return util::invalid_json_type(value, "a map");
  NoteMap slides;
  for (const auto& member : value.get_object()) {
    if (!member.value().is_string()) return util::invalid_json_type(member.value(), "a string");
    slides[std::string(member.key())] = std::string(member.value().get_string());
  }
  return slides;
}

}  // namespace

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
  auto document = util::parse_json(text);
  if (!document) return document.error();
  if (!document->is_object()) return util::invalid_json_type(*document, "struct NotesFile");
  // The strict reader has already refused repeated keys.
  NotesFile file;
  bool have_path = false, have_slides = false;
  for (const auto& member : document->get_object()) {
    if (member.key() == "file_path") {
      if (!member.value().is_string()) return util::invalid_json_type(member.value(), "a string");
      file.file_path = std::string(member.value().get_string());
      have_path = true;
    } else if (member.key() == "slides") {
      auto slides = read_slides(member.value());
      if (!slides) return slides.error();
      file.slides = std::move(*slides);
      have_slides = true;
    }
  }
  if (!have_path) return fail("missing field `file_path`");
  if (!have_slides) return fail("missing field `slides`");
  return file;
}

}  // namespace kestrova::notes
