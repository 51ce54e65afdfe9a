/*
 * Computes reference results for deck detection and parsing. Every search goes through find_from,
 * which retries a case-folding byte comparison at each position. detect_format looks for a fixed
 * generator mark, then fixed div and section slide probes. parse_presentation runs three
 * independent passes over the same text. font_links keeps raw lines whose trimmed form starts with
 * "<link" and contains "font"; trim decodes UTF-8 to strip the code points listed in
 * is_white_space. styles collects the bodies between style tags, and slides pairs nested open and
 * close markers of the slide's own tag.
 */
#include "unit/deck/literal_parser.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::deck::literal {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// Only ASCII letters fold, so the bytes of a non-ASCII letter must match exactly.
char fold(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The probe is found at `at`: equal bytes, ASCII letters compared without regard to case.
bool found_at(std::string_view text, std::size_t at, std::string_view probe) {
  // The first test keeps `text.size() - at` from wrapping around. An empty probe at `at ==
  // text.size()` passes both tests and matches.
  if (at > text.size() || probe.size() > text.size() - at) return false;
  for (std::size_t i = 0; i < probe.size(); ++i) {
    if (fold(text[at + i]) != fold(probe[i])) return false;
  }
  return true;
}

// The smallest position at or after `from` where the probe is found.
std::size_t find_from(std::string_view text, std::string_view probe, std::size_t from) {
  // The loop runs up to and including `text.size()`, so an empty probe is found at the end; a
  // non-empty probe can never match there.
  for (std::size_t p = from; p <= text.size(); ++p) {
    if (found_at(text, p, probe)) return p;
  }
  return npos;
}

// --- UTF-8 and White_Space, for trimming lines ---

struct Decoded {
  std::uint32_t code_point;
  std::size_t length;
};

// The character encoded at `at`, when the bytes there are a well-formed UTF-8 sequence.
std::optional<Decoded> decode(std::string_view s, std::size_t at) {
  if (at >= s.size()) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(s[at]);
  std::size_t len;
  std::uint32_t cp;
  if (b0 < 0x80) return Decoded{b0, 1};
  // Lead bytes 0xC0 and 0xC1 fall to the else branch, because they could only start an overlong
  // two-byte form.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    return std::nullopt;
  }
  // A sequence cut off by the end of the text is not a character.
  if (at + len > s.size()) return std::nullopt;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[at + i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  // These are overlong forms. For example, E0 80 80 decodes to 0, which is below 0x800 and so is
  // rejected.
  const std::uint32_t smallest = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
  // Surrogate halves and values above 0x10FFFF are not characters, even when their bytes are
  // shaped correctly.
  if (cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return Decoded{cp, len};
}

bool is_white_space(std::uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// Leading characters are removed until the first malformed byte or the first non-space, and
// trailing characters likewise; a malformed byte stops the trim on that side.
std::string_view trim(std::string_view s) {
  for (;;) {
    const auto d = decode(s, 0);
    if (!d || !is_white_space(d->code_point)) break;
    s.remove_prefix(d->length);
  }
  for (;;) {
    // The last character starts at most three continuation bytes before the end.
    bool cut = false;
    // The loop tries the widths 1 to 4 ending exactly at the end of the text. For a text ending in
    // C2 A0, width 1 fails on the continuation byte A0, and width 2 decodes U+00A0, which is white
    // space, so it is cut.
    for (std::size_t len = 1; len <= 4 && len <= s.size(); ++len) {
      const auto d = decode(s, s.size() - len);
      // The first well-formed character that reaches the end decides. If it is not white space,
      // the loop stops without cutting.
      if (d && d->length == len) {
        if (is_white_space(d->code_point)) {
          s.remove_suffix(len);
          cut = true;
        }
        break;
      }
    }
    if (!cut) break;
  }
  return s;
}

// --- the passes ---

std::string font_links(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::string_view line;
    const std::size_t newline = text.find('\n', start);
    if (newline == npos) {
      line = text.substr(start);
      start = text.size();
    } else {
      line = text.substr(start, newline - start);
      // A CR before the LF is dropped, so a CRLF line is written back with a bare "\n".
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      start = newline + 1;
    }
    const std::string_view trimmed = trim(line);
    // Unlike find_from, these tests are case-sensitive. The line that is kept is the untrimmed
    // original, with its indentation.
    if (trimmed.size() >= 5 && trimmed.substr(0, 5) == "<link" && trimmed.find("font") != npos) {
      // A last line without a newline still gets one here.
      out.append(line);
      out.push_back('\n');
    }
  }
  return out;
}

std::string styles(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    // "<style" also matches "<styles" and any letter case; the tag ends at the first ">" after it.
    const std::size_t open = find_from(text, "<style", pos);
    if (open == npos) break;
    const std::size_t gt = find_from(text, ">", open);
    if (gt == npos) break;
    const std::size_t content = gt + 1;
    const std::size_t close = find_from(text, "</style>", content);
    // An unclosed style stops the pass; bodies already collected are kept.
    if (close == npos) break;
    out.append(text.substr(content, close - content));
    out.push_back('\n');
    // The number 8 is the length of "</style>", so the next search starts after the close tag.
    pos = close + 8;
  }
  return out;
}

// tag is the element name used for nesting markers, quote is the character that closes the class
// value, and probe is the literal opening text.
struct SlideProbe {
  std::string_view tag;
  char quote;
  std::string probe;
};

std::vector<ExtractedSlide> slides(std::string_view text) {
  const std::vector<SlideProbe> probes = {
      {"div", '"', "<div class=\"slide"},
      {"div", '\'', "<div class='slide"},
      {"section", '"', "<section class=\"slide"},
      {"section", '\'', "<section class='slide"},
  };
  std::vector<ExtractedSlide> list;
  std::size_t pos = 0;
  for (;;) {
    std::size_t start = npos;
    const SlideProbe* chosen = nullptr;
    // Each probe finds its earliest acceptable match at or after pos, and the smallest position
    // over all probes wins. A tie keeps the earlier probe in list order, because the comparison is
    // strict.
    for (const SlideProbe& probe : probes) {
      std::size_t p = find_from(text, probe.probe, pos);
      while (p != npos) {
        const std::size_t after = p + probe.probe.size();
        // The byte after "slide" must be the matching quote, a space or ">". The ">" case lets an
        // unclosed class value such as class="slide> count here, and a match ending at the end of
        // the text never counts.
        if (after < text.size() &&
            (text[after] == probe.quote || text[after] == ' ' || text[after] == '>')) {
          break;
        }
        p = find_from(text, probe.probe, p + 1);
      }
      if (p != npos && (start == npos || p < start)) {
        start = p;
        chosen = &probe;
      }
    }
    if (start == npos) break;

    const std::string open = "<" + std::string(chosen->tag);
    const std::string close = "</" + std::string(chosen->tag) + ">";
    std::optional<std::size_t> end;
    const std::size_t gt = find_from(text, ">", start);
    // If the opening tag has no ">" or nothing follows it, no close can exist and the candidate
    // fails.
    if (gt != npos && gt + 1 != text.size()) {
      std::size_t scan = gt + 1;
      std::size_t count = 0;
      for (;;) {
        // The open marker "<div" is a plain substring, so "<divx" counts as nested. The close
        // marker must be exactly "</div>" in any letter case.
        const std::size_t o = find_from(text, open, scan);
        const std::size_t c = find_from(text, close, scan);
        // An open marker before the next close means a nested element; the scan jumps past its
        // ">". If that ">" is missing, the whole candidate fails.
        if (o != npos && c != npos && o < c) {
          const std::size_t g = find_from(text, ">", o);
          if (g == npos) break;
          count += 1;
          scan = g + 1;
        } else if (c == npos) {
          break;
        } else if (count == 0) {
          end = c + close.size();
          break;
        } else {
          count -= 1;
          scan = c + close.size();
        }
        if (scan >= text.size()) break;
      }
    }
    if (end) {
      // The index is the list size before the push, so the slides are numbered 0, 1, 2 in the
      // order they are found.
      list.push_back({std::string(text.substr(start, *end - start)), list.size()});
      // The search resumes after the whole slide, so nested slides stay inside their parent.
      pos = *end;
    } else {
      // A failed candidate is retried one byte later, so slides inside an unclosed outer one can
      // still be found.
      pos = start + 1;
    }
  }
  return list;
}

}  // namespace

SlideFormat detect_format(std::string_view text) {
  // The mark must match exactly in spacing and double quotes, though letter case may differ.
  // Because this is a prefix test, a version after the product word still matches.
  if (find_from(text, R"(<meta name="generator" content="kestrova)", 0) != npos) {
    return SlideFormat::kestrova;
  }
  // All div probes scan the whole text before any section probe, so a div slide anywhere wins.
  // Unlike slides, a ">" right after "slide" is not accepted here.
  for (std::string_view probe : {R"(<div class="slide")", R"(<div class="slide )",
                                 R"(<div class='slide')", R"(<div class='slide )"}) {
    if (find_from(text, probe, 0) != npos) return SlideFormat::kestrova;
  }
  for (std::string_view probe : {R"(<section class="slide")", R"(<section class="slide )",
                                 R"(<section class='slide')", R"(<section class='slide )"}) {
    if (find_from(text, probe, 0) != npos) return SlideFormat::tessarine;
  }
  return SlideFormat::unknown;
}

ParsedPresentation parse_presentation(std::string_view text, SlideFormat format) {
  ParsedPresentation parsed;
  parsed.font_links = font_links(text);
  parsed.styles = styles(text);
  parsed.extracted_slides = slides(text);
  // The given format is stored as is; none of the passes look at it.
  parsed.format_code = format;
  return parsed;
}

}  // namespace kestrova::deck::literal
