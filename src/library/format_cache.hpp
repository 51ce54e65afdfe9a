#pragma once
// The format cache, format_cache.json in the data folder: the format found for each deck path with
// the file's modification second at that moment, so that an unchanged deck is not read again. The
// cache lives for one command: loaded at its start, possibly saved at its end. Its faults never
// fail a command.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kestrova::library {

struct FormatCacheEntry {
  std::string format;       // "kestrova", "tessarine" or "unknown"
  std::uint64_t mtime = 0;  // whole seconds since the Unix epoch

  bool operator==(const FormatCacheEntry&) const = default;
};

// Keyed by the path exactly as it was looked up.
using FormatCache = std::unordered_map<std::string, FormatCacheEntry>;

// The cache's file form: one JSON object of entries (unknown keys of an entry skipped), nothing
// but white space after it. Nothing when the text is not that.
std::optional<FormatCache> read_format_cache(std::string_view text);
std::string format_cache_text(const FormatCache& cache);

// Empty whenever the data folder, the file or its content is missing or damaged.
FormatCache load_format_cache();

// Every failure is ignored. The data folder is never created here: until something else has made
// it, nothing is saved.
void save_format_cache(const FormatCache& cache);

// The format name of the deck at `path`: "unknown" without touching the cache when nothing exists
// there (a deleted file, a web address) or its modification time is unusable; the cached name when
// the entry's second matches; otherwise the file is read, detected and the entry replaced.
std::string detect_format_cached(const std::string& path, FormatCache& cache);

// The same for a caller that has just read the file's modification second itself (the scan,
// from its listing), sparing a second metadata query per file.
std::string detect_format_cached(const std::string& path, std::uint64_t mtime, FormatCache& cache);

}  // namespace kestrova::library
