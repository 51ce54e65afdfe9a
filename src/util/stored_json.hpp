#pragma once
// Data files (the library's lists, notes): read whole as UTF-8 text, written whole in the pretty
// form through the atomic writer, so an interrupted write never leaves a truncated list behind.
#include <filesystem>
#include <optional>
#include <string>

#include <boost/json/value.hpp>

#include "util/result.hpp"

namespace kestrova::util {

// The file's text, or nothing when nothing exists at the path (symbolic links followed). The
// error is the system's description (or the UTF-8 check's), for the caller's prefix.
Result<std::optional<std::string>> read_stored_text(const std::filesystem::path& file);

// Replaces the file with the value in the pretty form. The error is the system's description.
Result<> write_stored_json(const std::filesystem::path& file, const boost::json::value& value);

}  // namespace kestrova::util
