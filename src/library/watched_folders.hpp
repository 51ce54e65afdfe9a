#pragma once
// The watched folders, folders.json in the data folder: folder paths in the order they were added,
// seeded on first use with the sample-deck folder that ships with the application.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace kestrova::library {

// The stored list. While no folders.json exists, the first sample folder found is written as the
// list's only entry (by its canonical path); without one nothing is written and the answer is [].
Result<std::vector<std::string>> get_watched_folders();

// Normalises the folder as typed or picked, checks that it names a directory and appends it unless
// it is already listed ("'<folder as given>' is not a valid directory" otherwise).
Result<> add_watched_folder(const std::string& folder);

// Drops the folder (exact text) and, best effort, the recent entries under it.
Result<> remove_watched_folder(const std::string& folder);

// The stored form of a folder as typed: blanks trimmed, backslashes made "/", a "file://" prefix
// and one trailing "/" removed (not from "/" itself nor from a text ending in ":/"), and "~" or
// "~/rest" expanded against `home` (left as is without one).
std::string normalize_watched_folder(std::string_view text,
                                     const std::optional<std::filesystem::path>& home);

// The prefix that marks a recent entry as lying under the folder, and the test itself (the entry's
// backslashes read as "/").
std::string recent_prefix_of(std::string_view folder);
bool lies_under(std::string_view recent_path, std::string_view prefix);

// The file form: one JSON array of strings. The error is the reader's description.
Result<std::vector<std::string>> read_folder_list(std::string_view text);

}  // namespace kestrova::library
