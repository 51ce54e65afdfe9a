/*
 * Converts RecentFile records to and from JSON and derives a deck's display name from its path
 * text. Writing always emits all five keys, with an absent format as null. Reading checks each
 * record and stops at the first fault, so one bad record fails a whole list. recent_file_name
 * works on the text alone and never touches the file system.
 */
#include "library/recent_file.hpp"

#include "util/json.hpp"

namespace kestrova::library {

namespace json = boost::json;

json::object recent_file_json(const RecentFile& file) {
  json::object out;
  out["path"] = file.path;
  out["name"] = file.name;
  out["last_opened"] = file.last_opened;
  out["slide_count"] = file.slide_count;
  if (file.format) {
    out["format"] = *file.format;
  } else {
    out["format"] = nullptr;
  }
  return out;
}

json::array recent_files_json(const std::vector<RecentFile>& files) {
  json::array out;
  out.reserve(files.size());
  for (const RecentFile& file : files) out.emplace_back(recent_file_json(file));
  return out;
}

Result<RecentFile> read_recent_file(const json::value& value) {
  if (!value.is_object()) return util::invalid_json_type(value, "struct RecentFile");
  // The strict reader has already refused repeated keys, so each field is seen at most once.
  const json::object& object = value.get_object();
  RecentFile file;
  // Each required field needs its own flag because an empty string or a zero count is a valid
  // value and cannot mark a field as missing.
  bool have_path = false, have_name = false, have_last_opened = false, have_slide_count = false;
  for (const auto& member : object) {
    const std::string_view key = member.key();
    if (key == "path" || key == "name" || key == "last_opened") {
      auto text = util::read_string_field(member.value());
      if (!text) return text.error();
      if (key == "path") {
        file.path = std::move(*text);
        have_path = true;
      } else if (key == "name") {
        file.name = std::move(*text);
        have_name = true;
      } else {
        file.last_opened = std::move(*text);
        have_last_opened = true;
      }
    } else if (key == "slide_count") {
      auto count = util::read_u64_field(member.value());
      if (!count) return count.error();
      file.slide_count = *count;
      have_slide_count = true;
    } else if (key == "format") {
      // A null format leaves the optional empty, the same as a missing key, which is how
      // recent_file_json writes an absent format.
      if (member.value().is_null()) continue;
      auto text = util::read_string_field(member.value());
      if (!text) return text.error();
      file.format = std::move(*text);
    }
  }
  // Missing fields are reported in a fixed order, so a record lacking several fields names the
  // first of path, name, last_opened and slide_count.
  if (!have_path) return fail("missing field `path`");
  if (!have_name) return fail("missing field `name`");
  if (!have_last_opened) return fail("missing field `last_opened`");
  if (!have_slide_count) return fail("missing field `slide_count`");
  return file;
}

Result<std::vector<RecentFile>> read_recent_files(std::string_view text) {
  auto document = util::parse_json(text);
  if (!document) return document.error();
  if (!document->is_array()) return util::invalid_json_type(*document, "a sequence");
  std::vector<RecentFile> files;
  files.reserve(document->get_array().size());
  for (const json::value& item : document->get_array()) {
    auto file = read_recent_file(item);
    // No partial list is returned; the first bad record's error is the result.
    if (!file) return file.error();
    files.push_back(std::move(*file));
  }
  return files;
}

std::string recent_file_name(std::string_view path) {
  // Walk back over the components: empty ones (repeated or trailing "/") and "." are no
  // components of their own.
  std::size_t end = path.size();
  // Example "/a/b/./": the empty component after the last "/" is skipped, then ".", then "b" is
  // returned.
  while (end > 0) {
    const std::size_t slash = path.rfind('/', end - 1);
    const std::size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view component = path.substr(begin, end - begin);
    if (!component.empty() && component != ".") {
      // A ".." ends the walk and the whole path is returned, because the name it stands for cannot
      // be told from the text.
      if (component == "..") break;
      return std::string(component);
    }
    // With no slash left, the first component was reached and was empty or "."; for "/" the loop
    // then ends.
    if (slash == std::string_view::npos) break;
    end = slash;
  }
  // Reached for the empty path, for "/" alone, for paths made only of "/" and ".", and at a "..".
  // The text comes back unchanged.
  return std::string(path);
}

}  // namespace kestrova::library
