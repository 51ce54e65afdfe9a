/*
 * Reads stored documents as text, with a missing file read as nothing; checks per-deck documents
 * member by member and hands each slide to a callback; moves damaged files aside and adds where to
 * the error; writes only after sweeping stale temporaries.
 */
#include "util/stored_json.hpp"

#include <cstdio>

#include "util/files.hpp"
#include "util/json.hpp"

namespace kestrova::util {

namespace {

// " (the unreadable file was kept as PATH)": what a damaged document's error ends with.
std::string kept_aside_note(const std::filesystem::path& kept) {
  return " (the unreadable file was kept as " + kept.string() + ")";
}

}  // namespace

Result<std::optional<std::string>> read_stored_text(const std::filesystem::path& file) {
  // No file is no error: the empty optional means there is no document yet.
  if (!path_exists(file)) return std::optional<std::string>{};
  auto text = read_text_file(file);
  if (!text) return text.error();
  return std::optional<std::string>{std::move(*text)};
}

Result<std::string> read_file_path_and_slides(std::string_view text, std::string_view record,
                                              const SlideReader& read_slide) {
  auto document = parse_json(text);
  if (!document) return document.error();
  if (!document->is_object()) return invalid_json_type(*document, record);
  // The strict reader has already refused repeated keys.
  std::string file_path;
  bool have_path = false, have_slides = false;
  for (const auto& member : document->get_object()) {
    if (member.key() == "file_path") {
      auto path = read_string_field(member.value());
      if (!path) return path.error();
      file_path = std::move(*path);
      have_path = true;
    } else if (member.key() == "slides") {
      const boost::json::value& slides = member.value();
      if (!slides.is_object()) return invalid_json_type(slides, "a map");
      // Slides reach the reader in the object's order; the first error returns at once, and later
      // slides are never read.
      for (const auto& slide : slides.get_object()) {
        if (auto read = read_slide(slide.key(), slide.value()); !read) return read.error();
      }
      have_slides = true;
    }
  }
  // Checked after the loop, so the members may come in any order; with both missing, file_path is
  // the one reported.
  if (!have_path) return fail("missing field `file_path`");
  if (!have_slides) return fail("missing field `slides`");
  return file_path;
}

bool keep_damaged_document(const std::filesystem::path& file, Error& damage) {
  auto kept = keep_damaged_file(file);
  // Without a kept copy, the error stays as it was, and false tells the caller not to replace the
  // file.
  if (!kept) {
    std::fprintf(stderr, "Failed to keep %s aside: %s\n", file.c_str(), kept.error().text.c_str());
    return false;
  }
  damage.text += kept_aside_note(*kept);
  return true;
}

Result<> write_stored_json(const std::filesystem::path& file, const boost::json::value& value) {
  // A bare file name sweeps the current directory.
  remove_stale_temporaries(file.has_parent_path() ? file.parent_path() : ".");
  return write_file_atomic(file, to_pretty_json(value));
}

}  // namespace kestrova::util
