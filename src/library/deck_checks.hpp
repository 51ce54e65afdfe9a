#pragma once
// Checks on one deck file: its format name, and whether it can be presented.
#include <cstdint>
#include <optional>
#include <string>

#include <boost/json/value.hpp>

#include "util/result.hpp"

namespace kestrova::library {

struct ValidationResult {
  bool valid = false;                 // a recognised deck with at least one slide
  std::uint64_t slide_count = 0;      // 0 whenever not valid
  std::optional<std::string> error;   // why not valid
  std::optional<std::string> format;  // "kestrova" or "tessarine" once recognised
};

// {"valid", "slide_count", "error", "format"}, absent values as null.
boost::json::value to_json_value(const ValidationResult& result);

// "unknown" when nothing exists at the path; otherwise the detected format's name. A file that
// cannot be read as UTF-8 text fails with "Failed to read file: " and the reason.
Result<std::string> detect_file_format(const std::string& path);

// A missing file, an unrecognised format and a deck without slides are answers, not failures; a
// file that exists but cannot be read as UTF-8 text fails with "Failed to read file: " and the
// reason. The file name's extension plays no part.
Result<ValidationResult> validate_presentation(const std::string& path);

}  // namespace kestrova::library
