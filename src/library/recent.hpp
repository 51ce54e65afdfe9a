#pragma once
// The list of recently opened decks, recent.json in the data folder: newest first, at most 20
// entries, no two with the same path.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "library/recent_file.hpp"
#include "util/result.hpp"

namespace kestrova::library {

inline constexpr std::size_t kMaxRecentFiles = 20;

// Puts `entry` at the front, dropping every entry with exactly its path (case-sensitive, no
// normalisation) and everything after the 20th.
void put_recent_first(std::vector<RecentFile>& list, RecentFile entry);

// The stored list with each entry's format filled in from the format cache (saved when a format
// changed). A damaged list is an error here ("Failed to parse recent files: ...").
Result<std::vector<RecentFile>> get_recent_files();

// Records that the deck was opened now with this slide count.
Result<> add_recent_file(const std::string& path, std::uint64_t slide_count);

// Drops every entry with exactly this path and rewrites the list; succeeds without writing when
// there is no list yet.
Result<> remove_recent_file(const std::string& path);

// Drops the entries for which `drop` holds and rewrites the list only when one was dropped. Any
// fault (no list, unreadable, unparsable, unwritable) is returned for the caller to judge.
Result<std::size_t> remove_recent_files_if(const std::function<bool(const RecentFile&)>& drop);

}  // namespace kestrova::library
