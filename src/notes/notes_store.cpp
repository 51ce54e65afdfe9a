/*
 * Keeps each deck's notes in its notes file and fills that file from the notes carried with the
 * deck. load_notes answers from the stored file and imports only when no file exists, writing the
 * import so later loads read the file. save_note edits one slide of the stored map, and
 * reload_sidecar_notes imports again and overwrites the file. Each write first creates the notes
 * folder and reads the current file through read_existing.
 */
#include "notes/notes_store.hpp"

#include <cstdio>

#include "notes/inline_notes.hpp"
#include "notes/notes_file.hpp"
#include "notes/sidecar.hpp"
#include "util/files.hpp"
#include "util/stored_json.hpp"

namespace kestrova::notes {

namespace fs = std::filesystem;

namespace {

constexpr util::StoredTexts kTexts{"Failed to read notes file: ", "Failed to parse notes file: "};

// The deck's notes file; a damaged one is kept beside itself before the answer.
util::StoredDocument<NotesFile> read_existing(const fs::path& file) {
  return util::read_stored_document(file, kTexts, read_notes_file);
}

Result<> create_notes_dir() {
  auto folder = notes_dir();
  if (!folder) return folder.error();
  if (auto made = util::create_dir_all(*folder); !made) {
    return fail("Failed to create notes directory: " + made.error().text);
  }
  return {};
}

Result<> write_notes(const fs::path& file, const NotesFile& notes) {
  // The whole text is made before the file is touched; the pretty writer cannot fail, so there is
  // no serialisation error to report.
  if (auto written = util::write_stored_json(file, notes_file_json(notes)); !written) {
    return fail("Failed to write notes file: " + written.error().text);
  }
  return {};
}

void append_escaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const auto hex_escape = [&](unsigned code) {
    out += "\\u{";
    if (code >= 16) out += kHex[code >> 4];
    out += kHex[code & 0xF];
    out += '}';
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          hex_escape(c);
        } else if (c == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
          // U+0080 to U+009F, the second range of control characters.
          hex_escape(static_cast<unsigned char>(text[++i]));
        } else {
          out += static_cast<char>(c);
        }
    }
  }
}

}  // namespace

std::optional<NoteMap> extract_inline_notes(std::string_view deck_path) {
  auto text = util::read_text_file(fs::path(deck_path));
  if (!text) return std::nullopt;
  return extract_inline_notes_text(*text);
}

std::optional<NoteMap> import_sidecar(std::string_view deck_path) {
  auto text = util::read_text_file(sidecar_path(deck_path));
  if (!text) return std::nullopt;
  return import_sidecar_text(*text);
}

std::optional<NoteMap> import_notes(std::string_view deck_path) {
  if (auto embedded = extract_inline_notes(deck_path)) return embedded;
  return import_sidecar(deck_path);
}

Result<NoteMap> load_notes(std::string_view deck_path) {
  auto file = notes_file_path(deck_path);
  if (!file) return file.error();
  // An error stops the load. A stored file is answered as it is, even with no slides; only a
  // missing file leads to importing.
  auto stored = read_existing(*file).value;
  if (!stored) return stored.error();
  if (*stored) return std::move((*stored)->slides);
  auto imported = import_notes(deck_path);
  // When nothing is found, no folder or file is created, so a sidecar added later is still picked
  // up on the next load.
  if (!imported) return NoteMap{};
  if (auto made = create_notes_dir(); !made) return made.error();
  if (auto written = write_notes(*file, NotesFile{std::string(deck_path), *imported}); !written) {
    return written.error();
  }
  return std::move(*imported);
}

Result<> save_note(std::string_view deck_path, std::uint64_t slide_index, const std::string& text) {
  auto file = notes_file_path(deck_path);
  if (!file) return file.error();
  if (auto made = create_notes_dir(); !made) return made.error();
  // A damaged file, once kept beside itself, gives way to the new note.
  auto notes = util::document_to_change(read_existing(*file));
  if (!notes) return notes.error();
  // The key is the decimal index, so slide 12 is stored under "12"; keys spelled otherwise, such
  // as "intro", are left alone.
  const std::string key = std::to_string(slide_index);
  // Erasing a key that is absent changes nothing, but the file is still rewritten.
  if (text.empty()) {
    notes->slides.erase(key);
  } else {
    notes->slides[key] = text;
  }
  notes->file_path = std::string(deck_path);
  return write_notes(*file, *notes);
}

Result<NoteMap> reload_sidecar_notes(std::string_view deck_path) {
  // The line is written and flushed before any file work, so it appears even when the import or
  // the write fails.
  const std::string line = reload_log_line(deck_path);
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  auto imported = import_notes(deck_path);
  // Unlike load_notes, finding nothing is an error here, and the existing notes file is left as it
  // is.
  if (!imported) return fail("No embedded or sidecar notes found");
  auto file = notes_file_path(deck_path);
  if (!file) return file.error();
  if (auto made = create_notes_dir(); !made) return made.error();
  // The notes are replaced on purpose; a damaged file is still kept beside itself first.
  (void)read_existing(*file);
  if (auto written = write_notes(*file, NotesFile{std::string(deck_path), *imported}); !written) {
    return written.error();
  }
  return std::move(*imported);
}

bool has_sidecar_notes(std::string_view deck_path) {
  // A sidecar counts only by existing, so one that cannot be parsed still gives true.
  return extract_inline_notes(deck_path).has_value() || util::path_exists(sidecar_path(deck_path));
}

std::string reload_log_line(std::string_view deck_path) {
  std::string line = "[notes] reload_sidecar_notes file_path=\"";
  append_escaped(line, deck_path);
  line += "\"\n";
  return line;
}

}  // namespace kestrova::notes
