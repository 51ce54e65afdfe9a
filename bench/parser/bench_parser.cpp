// Throughput of deck detection and splitting on decks of 1, 10 and 100 MiB built in memory, for
// several shapes of deck. Time should grow linearly with the size for every shape.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "deck/parser.hpp"

namespace {

using kestrova::deck::detect_format;
using kestrova::deck::parse_presentation;
using kestrova::deck::SlideFormat;

enum class Deck { plain, sections, images, mixed, deep, all_fail };

// Used in the registered benchmark names; the return after the switch covers a value outside the
// enumerators.
const char* deck_name(Deck d) {
  switch (d) {
    case Deck::plain:
      return "plain";
    case Deck::sections:
      return "sections";
    case Deck::images:
      return "base64_images";
    case Deck::mixed:
      return "mixed_div_section";
    case Deck::deep:
      return "deep_nesting";
    case Deck::all_fail:
      return "all_fail";
  }
  return "?";
}

// Fixed framing around the slides; deck() counts kTail's size when deciding when to stop adding
// slides.
constexpr std::string_view kHead =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "  <link rel=\"preconnect\" href=\"https://fonts.example\">\n"
    "  <link href=\"https://fonts.example/css2?family=Inter:wght@400;700\" rel=\"stylesheet\">\n"
    "<style>\n:root { --accent: #3b82f6; --bg: #0f172a; }\n"
    "body { margin: 0; font-family: Inter, sans-serif; background: var(--bg); }\n"
    ".slide { width: 1920px; height: 1080px; display: none; padding: 80px; }\n"
    ".slide.active { display: flex; flex-direction: column; }\n"
    ".columns { display: grid; grid-template-columns: 1fr 1fr; gap: 40px; }\n"
    "h1 { font-size: 72px; color: white; } p, li { font-size: 32px; color: #cbd5e1; }\n"
    "</style>\n</head>\n<body>\n";

constexpr std::string_view kTail =
    "<script>\nconst slides = document.querySelectorAll('.slide');\nlet i = 0;\n"
    "function show(n) { slides.forEach((s, k) => s.classList.toggle('active', k === n)); }\n"
    "document.addEventListener('keydown', e => { if (e.key === 'ArrowRight' && i < slides.length "
    "- 1) show(++i); });\nshow(0);\n</script>\n</body>\n</html>\n";

constexpr std::string_view kText =
    "Revenue grew in every region this quarter, led by the new subscription plans and a strong "
    "renewal rate among existing customers; costs stayed flat while headcount grew slightly.";

// The body of an ordinary slide; `tag` is its own tag name, `other` the other one.
void slide_body(std::string& out, std::size_t n, std::string_view tag, std::string_view other) {
  // Puts an element of the other tag inside, holding two nested elements of the slide's own tag,
  // so a splitter must pair closes by depth: before a plain slide's own closing div come three
  // inner div closes and one section close.
  out += "\n  <header class=\"slide-header\"><h1 class=\"title\">Quarterly results ";
  out += std::to_string(n);
  out += "</h1></header>\n  <";
  out += other;
  out += " class=\"content\">\n    <p>";
  out += kText;
  out +=
      "</p>\n    <ul><li>Point one</li><li>Point <strong>two</strong></li><li>Point three</li>"
      "</ul>\n    <";
  out += tag;
  out += " class=\"columns\"><";
  out += tag;
  out += " class=\"col\"><p>";
  out += kText;
  out += "</p></";
  out += tag;
  out += "><";
  out += tag;
  out += " class=\"col\"><img src=\"chart.png\" alt=\"chart\"></";
  out += tag;
  out += "></";
  out += tag;
  out += ">\n  </";
  out += other;
  out += ">\n  <footer><span class=\"page\">";
  out += std::to_string(n);
  out += "</span></footer>\n";
}

void add_slide(std::string& out, Deck kind, std::size_t n) {
  switch (kind) {
    case Deck::plain:
      out += "<div class=\"slide\" data-index=\"" + std::to_string(n) + "\">";
      slide_body(out, n, "div", "section");
      out += "</div>\n";
      break;
    case Deck::sections:
      out += "<section class=\"slide\" data-index=\"" + std::to_string(n) + "\">";
      slide_body(out, n, "section", "div");
      out += "</section>\n";
      break;
    case Deck::images: {
      out += "<div class=\"slide\"><h1>Photo ";
      out += std::to_string(n);
      // Each image slide carries 200 × 1024 = 204,800 Base64 characters of pseudo-random data,
      // seeded from n so each slide differs.
      out += "</h1><img alt=\"photo\" src=\"data:image/png;base64,";
      static constexpr std::string_view alphabet =
          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
      std::uint32_t x = static_cast<std::uint32_t>(n) * 2654435761u + 1;
      for (int i = 0; i < 200 * 1024; ++i) {
        x = x * 1664525u + 1013904223u;
        // The update is a 32-bit linear congruential step; x >> 26 keeps the top 6 bits, an index
        // from 0 to 63 into the 64-character alphabet.
        out += alphabet[x >> 26];
      }
      out += "==\"></div>\n";
      break;
    }
    case Deck::mixed:
      // Even slides use a single-quoted class holding two classes, odd ones a section, so both
      // quoting styles and both tags alternate within one deck.
      if (n % 2 == 0) {
        out += "<div class='slide two-col'>";
        slide_body(out, n, "div", "section");
        out += "</div>\n";
      } else {
        out += "<section class=\"slide\">";
        slide_body(out, n, "section", "div");
        out += "</section>\n";
      }
      break;
    case Deck::deep:
      out += "<div class=\"slide\">";
      // 200 div levels sit between the slide's open and close, so nesting inside each slide
      // reaches depth 201.
      for (int i = 0; i < 200; ++i) out += "<div class=\"level\">";
      out += kText;
      for (int i = 0; i < 200; ++i) out += "</div>";
      out += "</div>\n";
      break;
    case Deck::all_fail:
      // Every slide misses its own close, so every candidate reads to the end of the deck and
      // fails.
      out += "<div class=\"slide\">";
      slide_body(out, n, "div", "section");
      out += "\n";
      break;
  }
}

// Keeps a single deck in statics and rebuilds only when kind or size changes; since registration
// runs each kind's sizes in order, the parse and detect benchmarks of the same deck share one
// build.
const std::string& deck(Deck kind, std::size_t size) {
  static std::string text;
  static Deck cached_kind = Deck::plain;
  static std::size_t cached_size = 0;
  if (cached_size != size || cached_kind != kind) {
    text.clear();
    // The last slide can run past size before the tail is added; the extra 256 KiB covers one
    // image slide of about 205 KiB without reallocating.
    text.reserve(size + 256 * 1024);
    text += kHead;
    // Slides are added while head, slides and tail together stay under size, so the finished text
    // is at least size bytes plus part of one slide: for 1 MiB the loop stops once text plus kTail
    // reaches 1,048,576.
    for (std::size_t n = 0; text.size() + kTail.size() < size; ++n) add_slide(text, kind, n);
    text += kTail;
    cached_kind = kind;
    cached_size = size;
  }
  return text;
}

void BM_Parse(benchmark::State& state, Deck kind, std::size_t mib) {
  const std::string& text = deck(kind, mib << 20);
  // An untimed parse first, so slides holds a count before the timed loop starts.
  std::size_t slides = parse_presentation(text, SlideFormat::kestrova).extracted_slides.size();
  for (auto _ : state) {
    auto parsed = parse_presentation(text, SlideFormat::kestrova);
    slides = parsed.extracted_slides.size();
    benchmark::DoNotOptimize(parsed);
  }
  // Throughput uses the built text's real size, which exceeds the nominal MiB by the overshooting
  // slide and the tail.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["slides"] = static_cast<double>(slides);
}

void BM_Detect(benchmark::State& state, Deck kind, std::size_t mib) {
  const std::string& text = deck(kind, mib << 20);
  SlideFormat format = SlideFormat::unknown;
  for (auto _ : state) {
    format = detect_format(text);
    benchmark::DoNotOptimize(format);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  // The detected format is reported as its enum's numeric value.
  state.counters["format"] = static_cast<double>(format);
}

// Registered deck by deck so that each deck is built once for all its benchmarks.
const bool registered = [] {
  for (Deck kind :
       {Deck::plain, Deck::sections, Deck::images, Deck::mixed, Deck::deep, Deck::all_fail}) {
    for (std::size_t mib : {1, 10, 100}) {
      // Produces names such as parse/sections/10MiB.
      const std::string name = std::string(deck_name(kind)) + "/" + std::to_string(mib) + "MiB";
      benchmark::RegisterBenchmark(("parse/" + name).c_str(), BM_Parse, kind, mib)
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
      // Detection stops at the first `div` slide; a deck of `section` slides is read whole.
      if (kind == Deck::sections) {
        benchmark::RegisterBenchmark(("detect/" + name).c_str(), BM_Detect, kind, mib)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
    }
  }
  // The value is never read; initializing registered is what makes the lambda run during static
  // initialization, before main calls Initialize.
  return true;
}();

}  // namespace

// Freed heap memory is kept between iterations (no trimming, no mmap for large blocks), so that the
// figures measure the scan and its copies rather than the kernel handing the same pages back and
// faulting them in again on every iteration.
int main(int argc, char** argv) {
  // 1 << 30 is 1 GiB: the heap top is trimmed only past that much free space, and blocks under 1
  // GiB come from the heap rather than mmap, so even a 100 MiB copy reuses freed memory.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  // Each growth of the heap asks for 256 << 20 bytes, 256 MiB, beyond the request.
  mallopt(M_TOP_PAD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  benchmark::Initialize(&argc, argv);
  // Unknown flags end the run with status 1 before any benchmark runs.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
