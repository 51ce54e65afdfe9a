// The notes import on a deck of 20 MB with 5,000 notes blocks, in a private HOME under the
// temporary folder:
// - load_notes with no notes file yet: the deck is read and scanned, and the notes file written
//   (the file is removed before every iteration, outside the timing);
// - the scan of the deck's text alone, without reading or writing files.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "notes/inline_notes.hpp"
#include "notes/notes_file.hpp"
#include "notes/notes_store.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kestrova::notes;

constexpr int kBlocks = 5000;
constexpr std::size_t kDeckBytes = 20u << 20;

// Slides of about 4 KiB each: markup with a data-slide attribute, an ordinary script, and one
// notes block.
std::string deck_text() {
  const std::size_t per_slide = kDeckBytes / kBlocks;
  std::string text = "<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"></head>\n<body>\n";
  for (int i = 0; i < kBlocks; ++i) {
    const std::size_t start = text.size();
    text += "<div class=\"slide\" data-slide=\"" + std::to_string(i) + "\">\n<h1>Slide " +
            std::to_string(i) + "</h1>\n<script>window.count = (window.count || 0) + 1;</script>\n";
    text += "<script type=\"application/json\" class=\"slide-notes\">\n{\"title\": \"Point " +
            std::to_string(i) +
            "\", \"script\": \"Say what the chart shows and why it matters now.\", \"notes\": "
            "[\"Costs\", \"Reach\", \"Timing\"]}\n</script>\n";
    while (text.size() - start < per_slide - 7) {
      text += "<p>Revenue grew in every region this quarter, led by the new plans.</p>\n";
    }
    text += "</div>\n";
  }
  return text + "</body>\n</html>\n";
}

struct Setup {
  fs::path root;
  std::string deck_path;
  std::string deck;

  Setup() {
    std::string pattern = (fs::temp_directory_path() / "kestrova-bench-notes-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    root = pattern;
    fs::create_directories(root / "home");
    ::setenv("HOME", (root / "home").c_str(), 1);
    deck = deck_text();
    deck_path = (root / "large.html").string();
    std::ofstream(deck_path, std::ios::binary) << deck;
  }
  ~Setup() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

Setup& setup() {
  static Setup instance;
  return instance;
}

void BM_LoadNotesImport(benchmark::State& state) {
  Setup& s = setup();
  const fs::path notes_file = notes_file_path(s.deck_path).value();
  std::size_t notes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(notes_file);
    state.ResumeTiming();
    auto loaded = load_notes(s.deck_path);
    if (!loaded) {
      state.SkipWithError(loaded.error().text.c_str());
      return;
    }
    notes = loaded->size();
  }
  state.counters["deck_bytes"] = static_cast<double>(s.deck.size());
  state.counters["notes"] = static_cast<double>(notes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.deck.size()));
}
BENCHMARK(BM_LoadNotesImport)->Unit(benchmark::kMillisecond);

void BM_ExtractInlineNotesText(benchmark::State& state) {
  Setup& s = setup();
  std::size_t notes = 0;
  for (auto _ : state) {
    auto found = extract_inline_notes_text(s.deck);
    notes = found ? found->size() : 0;
    benchmark::DoNotOptimize(found);
  }
  state.counters["notes"] = static_cast<double>(notes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.deck.size()));
}
BENCHMARK(BM_ExtractInlineNotesText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
