/*
 * Keeps the watched-folder list in folders.json under the data folder, along with the path rules
 * used around it. Every read goes through read_watched_folders, which seeds the file when it is
 * absent, so the first get, add or remove may write it. Adding normalises the text and requires a
 * directory before appending. Removing matches the exact text, rewrites the list, then drops
 * recent entries whose paths lie under the folder.
 */
#include "library/watched_folders.hpp"

#include <sys/stat.h>

#include <algorithm>

#include <boost/json/array.hpp>

#include "library/path_text.hpp"
#include "library/recent.hpp"
#include "library/sample_folders.hpp"
#include "util/data_dir.hpp"
#include "util/files.hpp"
#include "util/json.hpp"
#include "util/stored_json.hpp"
#include "util/utf8.hpp"

namespace kestrova::library {

namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

constexpr const char* kFileName = "folders.json";

bool is_directory(std::string_view path) {
  // A path with an embedded NUL cannot be passed to stat as a C string, so it counts as no
  // directory. stat follows symbolic links, so a link to a directory passes.
  if (path.find('\0') != std::string_view::npos) return false;
  struct stat info {};
  return ::stat(std::string(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Result<> write_folder_list(const fs::path& file, const std::vector<std::string>& folders) {
  json::array array;
  // Folders are written in list order, as JSON strings.
  for (const std::string& folder : folders) array.emplace_back(folder);
  if (auto written = util::write_stored_json(file, array); !written) {
    return fail("Failed to write folders file: " + written.error().text);
  }
  return {};
}

// The first sample folder that is a directory with a canonical path, as text.
std::optional<std::string> find_sample_folder() {
  // Candidates are tried in sample_folder_candidates order. The empty third entry is skipped
  // before any file-system query.
  for (const fs::path& candidate : sample_folder_candidates()) {
    if (candidate.empty() || !is_directory(candidate.native())) continue;
    std::error_code ec;
    const fs::path canonical = fs::canonical(candidate, ec);
    if (ec) continue;
    return path_text(canonical);
  }
  return std::nullopt;
}

void seed_folder_list() {
  const std::optional<std::string> sample = find_sample_folder();
  if (!sample) return;
  auto folder = util::data_dir();
  // Seeding is best effort: failures to find the data folder, create it or write the file are
  // dropped, and the read that follows then finds no file.
  if (!folder) return;
  (void)util::create_dir_all(*folder);
  (void)write_folder_list(*folder / kFileName, {*sample});
}

constexpr util::StoredTexts kTexts{"Failed to read folders file: ",
                                   "Failed to parse folders file: "};

// The stored list, seeded first when there is no file yet.
util::StoredDocument<std::vector<std::string>> read_watched_folders(const fs::path& file) {
  // Seeding happens only when the file is absent, so an existing empty list stays empty.
  if (!util::path_exists(file)) seed_folder_list();
  return util::read_stored_document(file, kTexts, read_folder_list);
}

}  // namespace

std::string normalize_watched_folder(std::string_view text, const std::optional<fs::path>& home) {
  std::string out(util::trim_unicode_space(text));
  std::replace(out.begin(), out.end(), '\\', '/');
  if (out.starts_with("file://")) out.erase(0, 7);
  // The size test keeps "/" itself, and the ":/" test keeps a drive root such as "C:/".
  if (out.size() >= 2 && out.ends_with('/') && !out.ends_with(":/")) out.pop_back();
  if (home && (out == "~" || out.starts_with("~/"))) {
    // Path joining: an empty rest leaves a trailing "/", a rest that begins with "/" replaces
    // the home directory.
    out = path_text(*home / fs::path(out.size() > 2 ? out.substr(2) : std::string()));
  }
  return out;
}

std::string recent_prefix_of(std::string_view folder) {
  // Otherwise a "/" is appended, e.g. "/home/u/decks" gives "/home/u/decks/". The separator stops
  // "/home/u/deck" from matching entries under "/home/u/decks".
  if (folder.ends_with('/') || folder.ends_with('\\')) return std::string(folder);
  std::string prefix(folder);
  std::replace(prefix.begin(), prefix.end(), '\\', '/');
  prefix += '/';
  return prefix;
}

bool lies_under(std::string_view recent_path, std::string_view prefix) {
  if (recent_path.size() < prefix.size()) return false;
  // The comparison is byte by byte and so case-sensitive. Only the entry's backslashes are mapped;
  // the prefix is compared as given.
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = recent_path[i] == '\\' ? '/' : recent_path[i];
    if (c != prefix[i]) return false;
  }
  return true;
}

// Any non-string item fails the whole list. Duplicates and empty strings are kept as read.
Result<std::vector<std::string>> read_folder_list(std::string_view text) {
  auto document = util::parse_json(text);
  if (!document) return document.error();
  if (!document->is_array()) {
    return util::invalid_json_type(*document, "a sequence");
  }
  std::vector<std::string> folders;
  for (const json::value& item : document->get_array()) {
    if (!item.is_string()) {
      return util::invalid_json_type(item, "a string");
    }
    folders.emplace_back(item.get_string());
  }
  return folders;
}

Result<std::vector<std::string>> get_watched_folders() {
  auto folder = util::data_dir();
  if (!folder) return folder.error();
  auto stored = read_watched_folders(*folder / kFileName);
  // Only a read or parse failure is an error. A document holding no list, as when seeding found
  // nothing to write, answers an empty list.
  if (!stored.value) return stored.value.error();
  return std::move(*stored.value).value_or(std::vector<std::string>{});
}

Result<> add_watched_folder(const std::string& folder) {
  auto home = util::home_dir();
  const std::string normalized =
      normalize_watched_folder(folder, home ? std::optional<fs::path>(*home) : std::nullopt);
  // The directory check uses the normalised text, but the message quotes the folder as given.
  if (!is_directory(normalized)) return fail("'" + folder + "' is not a valid directory");
  auto data = util::data_dir();
  if (!data) return data.error();
  // The data folder is created before the read so that the write below has a place to go.
  if (auto made = util::create_dir_all(*data); !made) {
    return fail("Failed to create config directory: " + made.error().text);
  }
  // A damaged list counts as empty and is replaced by the write below.
  auto folders = util::document_to_change(read_watched_folders(*data / kFileName));
  if (!folders) return folders.error();
  // Duplicates are found by exact text of normalised forms. "/a" and "/a/" therefore give one
  // entry, since normalising drops the trailing "/".
  if (std::find(folders->begin(), folders->end(), normalized) == folders->end()) {
    folders->push_back(normalized);
  }
  return write_folder_list(*data / kFileName, *folders);
}

Result<> remove_watched_folder(const std::string& folder) {
  auto data = util::data_dir();
  if (!data) return data.error();
  auto folders = util::document_to_change(read_watched_folders(*data / kFileName));
  if (!folders) return folders.error();
  // Every exact match of the text as given is removed, without normalising. A folder not in the
  // list still leads to a rewrite of the file.
  std::erase(*folders, folder);
  if (auto made = util::create_dir_all(*data); !made) {
    return fail("Failed to create config directory: " + made.error().text);
  }
  // A failed write returns before the recent list is touched.
  if (auto written = write_folder_list(*data / kFileName, *folders); !written) return written;

  // Best effort: the folder is already gone from the list whatever happens here.
  const std::string prefix = recent_prefix_of(folder);
  (void)remove_recent_files_if(
      [&](const RecentFile& entry) { return lies_under(entry.path, prefix); });
  // The recent-list outcome is ignored, including a missing or damaged recent list.
  return {};
}

}  // namespace kestrova::library
