#pragma once
// The watched-folder scan: every ".html" and ".htm" file directly inside a watched folder, as
// RecentFile rows, newest modification first, with their formats from the format cache.
#include <vector>

#include "library/recent_file.hpp"

namespace kestrova::library {

// Never fails: an unusable list, folder or entry contributes no rows.
std::vector<RecentFile> scan_watched_folders();

// Stable, greatest `last_opened` text first; rows without a time come last.
void sort_newest_first(std::vector<RecentFile>& rows);

}  // namespace kestrova::library
