#pragma once
// Data files (the library's lists, notes): read whole as UTF-8 text, written whole in the pretty
// form through the atomic writer, so an interrupted write never leaves a truncated list behind.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/value.hpp>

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

}  // namespace kestrova::util
