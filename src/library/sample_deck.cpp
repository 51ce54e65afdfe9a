/*
 * Finds the sample deck by trying the candidate folders in order and taking the first that yields
 * a deck file. The result is that file's canonical path as text. sample_in prefers the fixed file
 * name and otherwise falls back to the byte-wise first deck file, so the choice does not depend on
 * directory listing order.
 */
#include "library/sample_deck.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "library/file_actions.hpp"
#include "library/sample_folders.hpp"
#include "util/files.hpp"
#include "util/utf8.hpp"

namespace kestrova::library {

namespace fs = std::filesystem;

namespace {

// A regular file (symbolic links followed) with a deck extension.
bool is_deck_file(const fs::path& path) {
  std::error_code ec;
  // The extension test comes first so that other names need no file-system query. An error from
  // is_regular_file counts as "not a regular file".
  return has_deck_extension(path.filename().native()) && fs::is_regular_file(path, ec);
}

std::optional<fs::path> sample_in(const fs::path& folder) {
  std::error_code ec;
  const fs::path preferred = folder / kPreferredSampleName;
  if (fs::is_regular_file(preferred, ec)) return preferred;
  std::vector<std::string> names;
  fs::directory_iterator it(folder, ec);
  if (ec) return std::nullopt;  // a listing that cannot be opened counts as empty
  // A failed step of the listing ends it, but the names gathered so far are kept.
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    if (is_deck_file(it->path())) names.push_back(it->path().filename().native());
  }
  if (names.empty()) return std::nullopt;
  // std::string compares its characters as unsigned bytes.
  std::sort(names.begin(), names.end());
  return folder / names.front();
}

}  // namespace

Result<std::string> find_sample_presentation(std::span<const fs::path> candidates) {
  for (const fs::path& folder : candidates) {
    std::error_code ec;
    // A failing directory check only means "not a folder", and the next candidate is tried.
    if (folder.empty() || !fs::is_directory(folder, ec)) continue;
    const std::optional<fs::path> sample = sample_in(folder);
    if (!sample) continue;
    // canonical resolves symbolic links and "..". If it fails, the search ends with an error
    // instead of moving on to later folders.
    const fs::path canonical = fs::canonical(*sample, ec);
    if (ec) return fail("Failed to resolve path: " + util::os_error_text(ec.value()));
    // The answer is returned as text, so a path that is not valid UTF-8 is refused.
    if (!util::is_valid_utf8(canonical.native())) return fail("Path contains invalid UTF-8");
    return canonical.string();
  }
  return fail("No sample presentations found. Add .html files to the samples/ directory.");
}

Result<std::string> load_sample_presentation() {
  const auto candidates = sample_folder_candidates();
  return find_sample_presentation(candidates);
}

}  // namespace kestrova::library
