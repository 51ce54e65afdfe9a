#pragma once
// Data files (the library's lists, notes): read whole as UTF-8 text, written whole in the pretty
// form through the atomic writer, so an interrupted write never leaves a truncated list behind.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

#include "util/files.hpp"
#include "util/result.hpp"

namespace kestrova::util {

// The file's text, or nothing when nothing exists at the path (symbolic links followed). The
// error is the system's description (or the UTF-8 check's), for the caller's prefix.
Result<std::optional<std::string>> read_stored_text(const std::filesystem::path& file);

// Replaces the file with the value in the pretty form, first clearing the folder of what crashed
// writers left (remove_stale_temporaries). The error is the system's description.
Result<> write_stored_json(const std::filesystem::path& file, const boost::json::value& value);

// The per-deck files (notes, recording records) hold {"file_path": ..., "slides": {key: value}}:
// both members required, other members skipped. Each slide's value is handed with its key to
// `read_slide`, in the file's order, and its error ends the reading; `record` names what the
// document should have been when it is no object ("struct NotesFile"). The answer is the file
// path; the error is the reader's description ("missing field `slides`").
using SlideReader = std::function<Result<>(std::string_view key, const boost::json::value& value)>;
Result<std::string> read_file_path_and_slides(std::string_view text, std::string_view record,
                                              const SlideReader& read_slide);

// The error texts of one kind of stored document, each followed by the description.
struct StoredTexts {
  std::string_view read_failed;   // "Failed to read recent files: "
  std::string_view parse_failed;  // "Failed to parse recent files: "
};

// A stored document as read by read_stored_document.
template <class T>
struct StoredDocument {
  // The document, or nothing when no file exists. A file that cannot be read fails with
  // `read_failed` and the system's text; bytes that are no document (not UTF-8, or refused by the
  // reader) fail with `read_failed` or `parse_failed` and the description, followed by where the
  // file was kept (" (the unreadable file was kept as PATH)").
  Result<std::optional<T>> value;
  // The file is damaged and kept beside itself now, so replacing it loses nothing.
  bool kept_aside = false;
};

// Keeps the damaged file beside itself (keep_damaged_file) and adds where to the error; true when
// it was kept. A file that cannot be kept leaves the error as it was and is logged.
bool keep_damaged_document(const std::filesystem::path& file, Error& damage);

// Reads the document at `file` with `parse` (text to Result<T>, the error the reader's
// description); a damaged one is kept beside itself before the answer, so the caller may replace
// it.
template <class Parse>
auto read_stored_document(const std::filesystem::path& file, const StoredTexts& texts,
                          Parse&& parse) {
  using T = typename decltype(parse(std::string_view{}))::value_type;
  StoredDocument<T> out;
  auto text = read_stored_text(file);
  if (text) {
    if (!*text) {
      out.value = std::optional<T>{};
      return out;
    }
    auto parsed = parse(std::string_view(**text));
    if (parsed) {
      out.value = std::optional<T>(std::move(*parsed));
      return out;
    }
    Error damage = fail(std::string(texts.parse_failed) + parsed.error().text);
    out.kept_aside = keep_damaged_document(file, damage);
    out.value = std::move(damage);
    return out;
  }
  Error failure = fail(std::string(texts.read_failed) + text.error().text);
  // Bytes that are no text are damage like any other; a file the system cannot read stays.
  if (text.error().text == kNotUtf8Text) out.kept_aside = keep_damaged_document(file, failure);
  out.value = std::move(failure);
  return out;
}

// What a change of a stored document starts from: the stored value, or an empty one when there is
// no file or the damaged file is kept beside itself now; otherwise the error, so that nothing
// overwrites a file that was not kept.
template <class T>
Result<T> document_to_change(StoredDocument<T> stored) {
  if (stored.value) return std::move(*stored.value).value_or(T{});
  if (stored.kept_aside) return T{};
  return stored.value.error();
}

}  // namespace kestrova::util
