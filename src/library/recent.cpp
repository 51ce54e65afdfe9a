/*
 * Keeps the recent-files list in recent.json in the data folder, read and written whole through
 * the stored-JSON helpers. Each operation reads the file, changes the vector in memory and writes
 * it back, and a missing file counts as no list. get_recent_files also refreshes each entry's
 * format through the format cache, and saves the cache only when some format changed.
 * add_recent_file puts the path first with the current time and keeps at most kMaxRecentFiles
 * entries.
 */
#include "library/recent.hpp"

#include <chrono>

#include "library/format_cache.hpp"
#include "util/data_dir.hpp"
#include "util/files.hpp"
#include "util/stored_json.hpp"
#include "util/timestamp.hpp"

namespace kestrova::library {

namespace fs = std::filesystem;

namespace {

constexpr const char* kFileName = "recent.json";

Result<fs::path> recent_list_file() {
  auto folder = util::data_dir();
  if (!folder) return folder.error();
  return *folder / kFileName;
}

constexpr util::StoredTexts kTexts{"Failed to read recent files: ",
                                   "Failed to parse recent files: "};

// The stored list, or nothing when there is no list yet.
util::StoredDocument<std::vector<RecentFile>> read_list(const fs::path& file) {
  return util::read_stored_document(file, kTexts, read_recent_files);
}

Result<> write_list(const fs::path& file, const std::vector<RecentFile>& list) {
  if (auto written = util::write_stored_json(file, recent_files_json(list)); !written) {
    return fail("Failed to write recent files: " + written.error().text);
  }
  return {};
}

void remove_path(std::vector<RecentFile>& list, const std::string& path) {
  std::erase_if(list, [&](const RecentFile& entry) { return entry.path == path; });
}

Result<std::uint64_t> clock_seconds() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
  // The sign is checked on the raw duration before the cast to unsigned; otherwise a clock set
  // before the epoch would wrap to a huge second count.
  if (since_epoch.count() < 0) {
    return fail("Failed to get current time: the system clock is set before 1970-01-01");
  }
  return static_cast<std::uint64_t>(seconds);
}

}  // namespace

void put_recent_first(std::vector<RecentFile>& list, RecentFile entry) {
  remove_path(list, entry.path);
  list.insert(list.begin(), std::move(entry));
  // Any entry already held for the path is dropped first, so each path appears once. E.g. adding
  // the path of the fourth entry again moves it to the front, and the list keeps its length.
  if (list.size() > kMaxRecentFiles) list.resize(kMaxRecentFiles);
}

Result<std::vector<RecentFile>> get_recent_files() {
  auto file = recent_list_file();
  if (!file) return file.error();
  auto stored = read_list(*file);
  if (!stored.value) return stored.value.error();
  // With no file yet, the answer is an empty list and the format cache is not loaded.
  if (!*stored.value) return std::vector<RecentFile>{};
  std::vector<RecentFile>& list = **stored.value;

  FormatCache cache = load_format_cache();
  bool changed = false;
  for (RecentFile& entry : list) {
    std::string format = detect_format_cached(entry.path, cache);
    if (entry.format != format) {
      entry.format = std::move(format);
      changed = true;
    }
  }
  // Only the cache is saved; the refreshed formats go into the answer, not back into recent.json.
  if (changed) save_format_cache(cache);
  return std::move(list);
}

Result<> add_recent_file(const std::string& path, std::uint64_t slide_count) {
  auto folder = util::data_dir();
  if (!folder) return folder.error();
  // Unlike the read paths, adding creates the data folder first, so the first add on a fresh
  // system can still write the list.
  if (auto made = util::create_dir_all(*folder); !made) {
    return fail("Failed to create config directory: " + made.error().text);
  }
  const fs::path file = *folder / kFileName;
  // A damaged list is replaced rather than blocking every later add.
  auto list = util::document_to_change(read_list(file));
  if (!list) return list.error();
  auto now = clock_seconds();
  if (!now) return now.error();
  put_recent_first(*list, RecentFile{path, recent_file_name(path), util::format_timestamp(*now),
                                     slide_count, std::nullopt});
  return write_list(file, *list);
}

Result<> remove_recent_file(const std::string& path) {
  auto file = recent_list_file();
  if (!file) return file.error();
  auto stored = read_list(*file);
  // With no stored list there is nothing to remove, and nothing is written.
  if (stored.value && !*stored.value) return {};
  auto list = util::document_to_change(std::move(stored));
  if (!list) return list.error();
  remove_path(*list, path);
  // Written even when nothing matched, so that a damaged list becomes "[]".
  return write_list(*file, *list);
}

Result<std::size_t> remove_recent_files_if(const std::function<bool(const RecentFile&)>& drop) {
  auto file = recent_list_file();
  if (!file) return file.error();
  auto stored = read_list(*file);
  if (!stored.value) return stored.value.error();
  if (!*stored.value) return std::size_t{0};
  std::vector<RecentFile>& list = **stored.value;
  const std::size_t dropped = std::erase_if(list, drop);
  // Unlike remove_recent_file, an unchanged list is not rewritten.
  if (dropped == 0) return dropped;
  if (auto written = write_list(*file, list); !written) return written.error();
  return dropped;
}

}  // namespace kestrova::library
