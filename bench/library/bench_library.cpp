// The slide library's lists on large inputs, in a private HOME under the temporary folder:
// - scan_watched_folders over one watched folder of 5,000 decks and 5,000 other files, cold (no
//   format cache: every deck is read once) and warm (every deck a cache hit: no deck is read);
// - get_recent_files with a full recent list against a format cache of 50,000 entries.
// Besides the time, each run reports the bytes read per iteration from /proc/self/io: `rchar`
// (bytes handed out by read calls, page cache included) and the size of the stored files the
// command must read anyway (`stored_bytes`), so `rchar - stored_bytes` is what was read of decks;
// the cold scan also reports the decks' total size (`deck_bytes`).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "library/format_cache.hpp"
#include "library/recent.hpp"
#include "library/scan.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kestrova::library;

constexpr int kDecks = 5000;
constexpr int kOtherFiles = 5000;
constexpr int kCacheEntries = 50000;

struct IoCounters {
  long long rchar = 0;
  long long read_bytes = 0;
};

IoCounters read_io() {
  IoCounters io;
  std::ifstream in("/proc/self/io");
  std::string key;
  long long value = 0;
  while (in >> key >> value) {
    if (key == "rchar:") io.rchar = value;
    if (key == "read_bytes:") io.read_bytes = value;
  }
  return io;
}

std::string deck_text(int i) {
  std::string text =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Deck " +
      std::to_string(i) +
      "</title>\n<style>.slide{width:1920px;height:1080px}</style>\n</head>\n<body>\n";
  for (int s = 0; s < 12; ++s) {
    text +=
        "<section class=\"slide\"><h1>Slide " + std::to_string(s) +
        "</h1><p>Revenue grew in every region this quarter, led by the new plans.</p></section>\n";
  }
  return text + "</body>\n</html>\n";
}

void write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

long long stored_size(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  return ec ? 0 : static_cast<long long>(size);
}

// A private HOME with its data folder, for the process's whole run.
class World {
 public:
  World() {
    std::string pattern = (fs::temp_directory_path() / "kestrova-bench-library-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root_ = pattern;
    fs::create_directories(data());
    ::setenv("HOME", (root_ / "home").c_str(), 1);
    fs::current_path(root_);  // no "samples" folder here
  }
  ~World() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  fs::path data() const { return root_ / "home" / ".kestrova"; }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
};

World& world() {
  static World w;
  return w;
}

const fs::path& watched_folder() {
  static const fs::path folder = [] {
    const fs::path f = world().root() / "Decks";
    fs::create_directories(f);
    for (int i = 0; i < kDecks; ++i) {
      write(f / ("deck-" + std::to_string(i) + ".html"), deck_text(i));
    }
    for (int i = 0; i < kOtherFiles; ++i) {
      write(f / ("image-" + std::to_string(i) + ".png"), "\x89PNG not really an image");
    }
    write(world().data() / "folders.json", "[\n  \"" + f.string() + "\"\n]");
    return f;
  }();
  return folder;
}

void report(benchmark::State& state, const IoCounters& before, const IoCounters& after,
            long long stored_bytes, std::size_t rows) {
  const auto n = static_cast<double>(state.iterations());
  state.counters["rchar"] = static_cast<double>(after.rchar - before.rchar) / n;
  state.counters["read_bytes"] = static_cast<double>(after.read_bytes - before.read_bytes) / n;
  state.counters["stored_bytes"] = static_cast<double>(stored_bytes);
  state.counters["rows"] = static_cast<double>(rows);
}

void BM_ScanCold(benchmark::State& state) {
  long long deck_bytes = 0;
  for (const auto& entry : fs::directory_iterator(watched_folder())) {
    if (entry.path().extension() == ".html") deck_bytes += stored_size(entry.path());
  }
  const fs::path cache_file = world().data() / "format_cache.json";
  const long long stored = stored_size(world().data() / "folders.json");
  std::size_t rows = 0;
  const IoCounters before = read_io();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(cache_file);
    state.ResumeTiming();
    rows = scan_watched_folders().size();
  }
  report(state, before, read_io(), stored, rows);
  state.counters["deck_bytes"] = static_cast<double>(deck_bytes);
}

void BM_ScanWarm(benchmark::State& state) {
  watched_folder();
  (void)scan_watched_folders();  // fills the cache
  const long long stored = stored_size(world().data() / "folders.json") +
                           stored_size(world().data() / "format_cache.json");
  std::size_t rows = 0;
  const IoCounters before = read_io();
  for (auto _ : state) rows = scan_watched_folders().size();
  report(state, before, read_io(), stored, rows);
}

void BM_GetRecentFilesLargeCache(benchmark::State& state) {
  const fs::path folder = world().root() / "Recent";
  fs::create_directories(folder);
  FormatCache cache;
  for (int i = 0; i < kCacheEntries; ++i) {
    cache["/Users/someone/Presentations/archive/" + std::to_string(i) + "/quarterly-review.html"] =
        FormatCacheEntry{i % 3 == 0 ? "kestrova" : "unknown",
                         1700000000u + static_cast<unsigned>(i)};
  }
  for (int i = 0; i < static_cast<int>(kMaxRecentFiles); ++i) {
    const fs::path deck = folder / ("recent-" + std::to_string(i) + ".html");
    write(deck, deck_text(i));
    if (!add_recent_file(deck.string(), 12)) std::abort();
    FormatCache one;
    detect_format_cached(deck.string(), one);
    cache.insert(one.begin(), one.end());
  }
  save_format_cache(cache);
  const long long stored = stored_size(world().data() / "recent.json") +
                           stored_size(world().data() / "format_cache.json");
  std::size_t rows = 0;
  const IoCounters before = read_io();
  for (auto _ : state) {
    auto list = get_recent_files();
    if (!list) std::abort();
    rows = list->size();
  }
  report(state, before, read_io(), stored, rows);
}

}  // namespace

BENCHMARK(BM_ScanCold)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ScanWarm)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GetRecentFilesLargeCache)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
