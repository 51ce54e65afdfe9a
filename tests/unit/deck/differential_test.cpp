// The fast scanner against the plain reference on generated decks: random mixes of slide tags
// (valid and near-misses), nested and unclosed tags, markers inside attributes and comments,
// quotes, letter case, line ends, white space and non-ASCII bytes. The generator is seeded, so
// every run sees the same decks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "deck/parser.hpp"
#include "unit/deck/literal_parser.hpp"

namespace kestrova::deck {
namespace {

class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

 private:
  std::uint64_t state_;
};

// Pieces of decks, weighted by repetition.
const std::vector<std::string_view>& pieces() {
  static const std::vector<std::string_view> list = {
      // slide tags and near-misses
      R"(<div class="slide">)",
      R"(<div class="slide">)",
      R"(<div class='slide'>)",
      R"(<div class="slide title">)",
      R"(<DIV CLASS="SLIDE">)",
      R"(<section class="slide">)",
      R"(<section class='slide' id="s">)",
      R"(<SECTION class="Slide">)",
      R"(<div class="slide)",
      R"(<div class="slide>)",
      R"(<div class="slide")",
      R"(<div class="slides">)",
      R"(<div class="slide-2">)",
      R"(<div  class="slide">)",
      R"(<div id="a" class="slide">)",
      "<div class=\"slide\t\">",
      "<div class=\"slide\xC3\xA9\">",
      R"(<div class='slide">)",
      R"(<section class="slide )",
      // other openings and closes of both names
      "<div>",
      "<div>",
      R"(<div class="box">)",
      "<div",
      "<divider>",
      "<section>",
      "<sections>",
      "</div>",
      "</div>",
      "</div>",
      "</DIV>",
      "</div >",
      "</divx>",
      "</section>",
      "</Section>",
      "</section >",
      // markers where no tag is
      R"(<!-- </div> -->)",
      R"(<p title="</div>">)",
      R"(<p title="<div class='slide'>">)",
      R"(<script>if (a<b && c>d) x = "</section>";</script>)",
      // styles and links
      "<style>",
      "<style media=\"x\">",
      "</style>",
      "<STYLE>",
      "<styles>",
      ".a{color:red}",
      "<link href=\"https://fonts.example/css\">",
      "  <link rel=font>",
      "<LINK font>",
      "\xC2\xA0<link font>",
      "<link href=a.css>",
      // the generator mark and its near-misses
      R"(<meta name="generator" content="kestrova 3.1">)",
      R"(<META NAME="GENERATOR" CONTENT="Kestrova">)",
      R"(<meta name="generator" content="other">)",
      // text, quotes, white space, line ends, odd bytes
      "text",
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJg"
      "gg==",
      "Hello, world",
      "<p>",
      "</p>",
      "<h1>",
      "</h1>",
      ">",
      ">",
      "<",
      "\"",
      "'",
      " ",
      " ",
      "\n",
      "\n",
      "\r\n",
      "\r",
      "\t",
      "\xC3\xA9",
      "\xE3\x80\x80",
      "\xFF",
      "</",
      "/",
  };
  return list;
}

std::string piece_deck(SplitMix64& rng, std::size_t max_pieces) {
  std::string deck;
  const std::size_t count = rng.below(max_pieces + 1);
  const auto& list = pieces();
  for (std::size_t i = 0; i < count; ++i) deck += list[rng.below(list.size())];
  return deck;
}

// Byte soup over the letters the probes and markers are made of, for overlaps no piece shows.
std::string byte_deck(SplitMix64& rng, std::size_t max_bytes) {
  static constexpr std::string_view alphabet = "<<<>>/ divsectionDIVSlideclass=\"'\n\r-";
  std::string deck;
  const std::size_t count = rng.below(max_bytes + 1);
  for (std::size_t i = 0; i < count; ++i) deck += alphabet[rng.below(alphabet.size())];
  return deck;
}

// Many slides of which a share are broken (an opening too many, a close with a blank, a close
// missing), so that failed candidates follow one another, nest and overlap.
std::string slide_run_deck(SplitMix64& rng, std::size_t max_slides) {
  static constexpr std::string_view opens[] = {
      R"(<div class="slide">)", R"(<section class="slide">)", R"(<div class='slide x'>)"};
  std::string deck;
  const std::size_t slides = rng.below(max_slides + 1);
  for (std::size_t i = 0; i < slides; ++i) {
    const std::size_t kind = rng.below(3);
    deck += opens[kind];
    const bool div = kind != 1;
    const std::size_t inner = rng.below(4);
    for (std::size_t j = 0; j < inner; ++j) {
      switch (rng.below(6)) {
        case 0:
          deck += div ? "<div>a</div>" : "<section>a</section>";
          break;
        case 1:
          deck += div ? "<div>" : "<section>";
          break;  // left open
        case 2:
          deck += div ? "</div>" : "</section>";
          break;  // one close too many
        case 3:
          deck += opens[rng.below(3)];
          break;  // a nested slide tag
        case 4:
          deck += "<p>text</p>";
          break;
        default:
          deck += div ? "</div >" : "</section >";
          break;  // not a close
      }
    }
    if (rng.below(4) != 0) deck += div ? "</div>" : "</section>";
    if (rng.below(3) == 0) deck += "\n";
  }
  return deck;
}

std::string escaped(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      static constexpr char hex[] = "0123456789ABCDEF";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// Compares both implementations on one deck; reports the deck on the first difference.
bool same_as_reference(const std::string& deck) {
  const SlideFormat format = detect_format(deck);
  if (format != literal::detect_format(deck)) {
    ADD_FAILURE() << "detect_format differs on \"" << escaped(deck) << "\"";
    return false;
  }
  const ParsedPresentation fast = parse_presentation(deck, format);
  const ParsedPresentation plain = literal::parse_presentation(deck, format);
  if (fast.font_links != plain.font_links || fast.styles != plain.styles ||
      fast.extracted_slides != plain.extracted_slides || fast.format_code != plain.format_code) {
    ADD_FAILURE() << "parse_presentation differs on \"" << escaped(deck)
                  << "\": " << fast.extracted_slides.size() << " slides against "
                  << plain.extracted_slides.size();
    return false;
  }
  return true;
}

TEST(ParserDifferential, PieceDecks) {
  SplitMix64 rng(0x6b657374726f7661ull);
  for (int i = 0; i < 3000; ++i) {
    if (!same_as_reference(piece_deck(rng, 60))) return;
  }
}

TEST(ParserDifferential, ByteSoupDecks) {
  SplitMix64 rng(42);
  for (int i = 0; i < 3000; ++i) {
    if (!same_as_reference(byte_deck(rng, 200))) return;
  }
}

TEST(ParserDifferential, RunsOfBrokenSlides) {
  SplitMix64 rng(7);
  for (int i = 0; i < 1000; ++i) {
    if (!same_as_reference(slide_run_deck(rng, 24))) return;
  }
}

}  // namespace
}  // namespace kestrova::deck
