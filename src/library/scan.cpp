#include "library/scan.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>

#include "library/file_actions.hpp"  // has_deck_extension
#include "library/format_cache.hpp"
#include "library/path_text.hpp"
#include "library/watched_folders.hpp"
#include "util/timestamp.hpp"
#include "util/utf8.hpp"

namespace kestrova::library {

namespace {

// A kept entry of a listing. Rows are built only once all folders are listed, so that their
// vector is allocated once at its final size.
struct Found {
  std::size_t folder = 0;  // index into the folder list
  std::string name;        // as listed, raw bytes
  std::int64_t seconds = 0;
};

bool newer_first(const RecentFile& a, const RecentFile& b) {
  return a.last_opened > b.last_opened;
}

// Appends the deck files of one folder, in listing order.
void list_folder(const std::string& folder, std::size_t index, std::vector<Found>& found) {
  if (folder.find('\0') != std::string::npos) return;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;  // also when it is no directory
  const int dir_fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (!has_deck_extension(name)) continue;
    struct stat info {};
    if (::fstatat(dir_fd, entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
    found.push_back(Found{index, std::string(name), info.st_mtim.tv_sec});
  }
  ::closedir(dir);
}

// The row of a kept entry, and the modification second to look its format up with when the row's
// path names the listed file itself (its name was valid UTF-8) and the time is usable: the lookup
// then needs no second metadata query.
RecentFile make_row(const std::string& folder, const Found& found,
                    std::optional<std::uint64_t>& mtime) {
  // The folder's text came from the list and is valid UTF-8; only the name may need mending.
  const bool valid_name = util::is_valid_utf8(found.name);
  RecentFile row;
  row.name = valid_name ? found.name : util::utf8_lossy(found.name);
  row.path.reserve(folder.size() + 1 + row.name.size());
  row.path = folder;
  if (!folder.ends_with('/')) row.path += '/';
  row.path += row.name;
  if (found.seconds >= 0) {
    const auto seconds = static_cast<std::uint64_t>(found.seconds);
    row.last_opened = util::format_timestamp(seconds);
    if (valid_name) mtime = seconds;
  }
  return row;
}

}  // namespace

void sort_newest_first(std::vector<RecentFile>& rows) {
  std::stable_sort(rows.begin(), rows.end(), newer_first);
}

std::vector<RecentFile> scan_watched_folders() {
  auto folders = get_watched_folders();
  if (!folders) return {};
  std::vector<Found> found;
  for (std::size_t i = 0; i < folders->size(); ++i) list_folder((*folders)[i], i, found);
  if (found.empty()) return {};
  std::vector<RecentFile> rows;
  std::vector<std::optional<std::uint64_t>> mtimes(found.size());
  rows.reserve(found.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    rows.push_back(make_row((*folders)[found[i].folder], found[i], mtimes[i]));
  }
  found = {};

  // Sorted by position, then put in place by swaps, so no row is copied or moved into new memory.
  std::vector<std::size_t> order(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return newer_first(rows[a], rows[b]); });
  for (std::size_t i = 0; i < order.size(); ++i) {
    // Walk the cycle through i: position j takes the row from order[j].
    if (order[i] == i) continue;
    std::size_t j = i;
    while (order[j] != i) {
      const std::size_t from = order[j];
      std::swap(rows[j], rows[from]);
      std::swap(mtimes[j], mtimes[from]);
      order[j] = j;
      j = from;
    }
    order[j] = j;
  }

  FormatCache cache = load_format_cache();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].format = mtimes[i] ? detect_format_cached(rows[i].path, *mtimes[i], cache)
                               : detect_format_cached(rows[i].path, cache);
  }
  save_format_cache(cache);
  return rows;
}

}  // namespace kestrova::library
