#pragma once
// One deck of the library, as listed in recent.json and as a row of the watched-folder scan.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "util/result.hpp"

namespace kestrova::library {

struct RecentFile {
  std::string path;  // exactly as the caller gave it: a file path or a web address
  std::string name;
  std::string last_opened;  // format_timestamp text; a scan row may carry the empty text
  std::uint64_t slide_count = 0;
  std::optional<std::string> format;  // null when stored, filled in when answered

  bool operator==(const RecentFile&) const = default;
};

// The record with its five keys in declaration order, `format` written as null when absent.
boost::json::object recent_file_json(const RecentFile& file);
boost::json::array recent_files_json(const std::vector<RecentFile>& files);

// Reads a record: keys in any order, unknown keys skipped, `path`, `name`, `last_opened` and
// `slide_count` required, `format` a string, null or missing. The error describes the breach.
Result<RecentFile> read_recent_file(const boost::json::value& value);

// Reads a whole list document (a JSON array of records); any fault fails the whole document.
Result<std::vector<RecentFile>> read_recent_files(std::string_view text);

// The display name of a path: its last component read as a file-system path, ignoring a trailing
// "/" or "/."; the whole path when there is none (the root alone, or a path ending in "..").
std::string recent_file_name(std::string_view path);

}  // namespace kestrova::library
