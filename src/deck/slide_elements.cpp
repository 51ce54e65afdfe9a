// Slide elements. A slide starts at a tag `<div class="slide` or `<section class="slide` (either
// quote, letters in any case) followed by its quote, a blank or ">"; it ends at the close tag that
// brings the count of its own tag name's openings back below zero. A candidate that never finds
// that close is dropped and the search goes on one byte after its start.
//
// Counting from each candidate on its own would read the rest of the deck once per failed
// candidate. Instead the walk of the last failed candidate is kept. Every position a walk stands
// on lies just after a ">", and a walk never steps over such a position: the token it takes ends
// at or before the next ">". A later candidate of the same tag name is itself an opening marker,
// so the kept walk, unless it failed before getting there, stands exactly where the later walk
// starts, just after that tag's ">", and from there both go the same way. Where the later walk
// ends is then the first later position of the kept walk with a smaller count.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "deck/byte_search.hpp"
#include "deck/slide_elements.hpp"

namespace kestrova::deck {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

struct TagNames {
  std::string_view open;   // "<div": a substring test, longer tag names included
  std::string_view close;  // "</div>": the whole close tag
};

constexpr TagNames kDiv{"<div", "</div>"};
constexpr TagNames kSection{"<section", "</section>"};

// True when a slide tag starts at `at`: `<TAG class=Qslide` followed by Q, a blank or ">".
bool slide_tag_at(std::string_view text, std::size_t at) {
  std::size_t q;
  if (scan::equals_folded_at(text, at, "<div class=")) {
    q = at + 11;
  } else if (scan::equals_folded_at(text, at, "<section class=")) {
    q = at + 15;
  } else {
    return false;
  }
  if (q >= text.size()) return false;
  const char quote = text[q];
  if (quote != '"' && quote != '\'') return false;
  if (!scan::equals_folded_at(text, q + 1, "slide")) return false;
  const std::size_t after = q + 6;
  if (after >= text.size()) return false;
  const char c = text[after];
  return c == quote || c == ' ' || c == '>';
}

std::size_t find_slide_tag(std::string_view text, std::size_t from) {
  for (std::size_t p = scan::find_tag_start(text, from, 'd', 's'); p < text.size();
       p = scan::find_tag_start(text, p + 1, 'd', 's')) {
    if (slide_tag_at(text, p)) return p;
  }
  return text.size();
}

// The positions of a walk that failed, with the opening count at each, and for each position the
// first later one whose count is smaller.
class KeptWalk {
 public:
  void keep(std::vector<std::size_t>& positions, std::vector<std::int64_t>& counts) {
    positions_.swap(positions);
    counts_.swap(counts);
    next_lower_.assign(positions_.size(), kNone);
    stack_.clear();
    for (std::size_t i = positions_.size(); i-- > 0;) {
      while (!stack_.empty() && counts_[stack_.back()] >= counts_[i]) stack_.pop_back();
      if (!stack_.empty()) next_lower_[i] = stack_.back();
      stack_.push_back(i);
    }
  }

  std::optional<std::size_t> index_of(std::size_t position) const {
    if (positions_.empty() || position < positions_.front() || position > positions_.back()) {
      return std::nullopt;
    }
    const auto it = std::lower_bound(positions_.begin(), positions_.end(), position);
    if (*it != position) return std::nullopt;
    return static_cast<std::size_t>(it - positions_.begin());
  }

  // A walk starting on position `index` with no openings of its own ends where the kept walk
  // first drops below its count there; it fails when the kept walk never does.
  std::optional<std::size_t> end_from(std::size_t index) const {
    const std::size_t lower = next_lower_[index];
    if (lower == kNone) return std::nullopt;
    return positions_[lower];
  }

 private:
  std::vector<std::size_t> positions_;
  std::vector<std::int64_t> counts_;
  std::vector<std::size_t> next_lower_;
  std::vector<std::size_t> stack_;
};

// Finds where a slide element of one tag name ends.
class ElementWalker {
 public:
  ElementWalker(std::string_view text, TagNames names) : text_(text), names_(names) {}

  // The end (exclusive) of the element whose opening tag starts at `start`, or nothing when the
  // candidate fails.
  std::optional<std::size_t> element_end(std::size_t start) {
    const std::size_t n = text_.size();
    const std::size_t tag_end =
        tag_end_.get(start, [&](std::size_t q) { return scan::find_byte(text_, q, '>'); });
    if (tag_end == n || tag_end + 1 >= n) return std::nullopt;
    std::size_t at = tag_end + 1;
    if (auto joined = kept_.index_of(at)) return kept_.end_from(*joined);
    std::int64_t count = 0;
    positions_.clear();
    counts_.clear();
    for (;;) {
      positions_.push_back(at);
      counts_.push_back(count);
      const std::size_t token = next_token(at);
      if (token == n) break;  // no close marker from here
      if (text_[token + 1] == '/') {
        if (count == 0) return token + names_.close.size();
        --count;
        at = token + names_.close.size();
      } else {
        if (!close_exists_from(at)) break;
        const std::size_t gt = find_gt(token);
        if (gt == n) break;
        ++count;
        at = gt + 1;
      }
      if (at >= n) {
        positions_.push_back(at);
        counts_.push_back(count);
        break;
      }
    }
    kept_.keep(positions_, counts_);
    return std::nullopt;
  }

 private:
  std::size_t find_gt(std::size_t from) {
    return gt_.get(from, [&](std::size_t q) { return scan::find_byte(text_, q, '>'); });
  }

  bool marker_at(std::size_t p) const {
    return text_[p + 1] == '/' ? scan::equals_folded_at(text_, p, names_.close)
                               : scan::equals_folded_at(text_, p, names_.open);
  }

  // The first open or close marker at or after `from`, whichever comes first.
  std::size_t next_token(std::size_t from) {
    return token_.get(from, [&](std::size_t q) {
      const char name = names_.open[1];
      for (std::size_t p = scan::find_tag_start(text_, q, name, '/'); p < text_.size();
           p = scan::find_tag_start(text_, p + 1, name, '/')) {
        if (marker_at(p)) return p;
      }
      return text_.size();
    });
  }

  bool close_exists_from(std::size_t from) {
    if (!last_close_known_) {
      last_close_known_ = true;
      for (std::size_t end = text_.size(); end > 0;) {
        const void* hit = memrchr(text_.data(), '<', end);
        if (!hit) break;
        const auto p = static_cast<std::size_t>(static_cast<const char*>(hit) - text_.data());
        if (scan::equals_folded_at(text_, p, names_.close)) {
          last_close_ = p;
          break;
        }
        end = p;
      }
    }
    return last_close_ != kNone && from <= last_close_;
  }

  std::string_view text_;
  TagNames names_;
  // Candidate starts only grow; the walks' openings go back to each new candidate, so each kind of
  // search keeps its own answer.
  scan::NextOccurrence tag_end_;
  scan::NextOccurrence gt_;
  scan::NextOccurrence token_;
  bool last_close_known_ = false;
  std::size_t last_close_ = kNone;
  KeptWalk kept_;
  std::vector<std::size_t> positions_;
  std::vector<std::int64_t> counts_;
};

}  // namespace

std::vector<ExtractedSlide> extract_slides(std::string_view html) {
  std::vector<ExtractedSlide> slides;
  ElementWalker divs(html, kDiv);
  ElementWalker sections(html, kSection);
  scan::NextOccurrence next_slide_tag;
  std::size_t pos = 0;
  while (pos < html.size()) {
    const std::size_t start =
        next_slide_tag.get(pos, [&](std::size_t q) { return find_slide_tag(html, q); });
    if (start == html.size()) break;
    ElementWalker& walker = (html[start + 1] | 0x20) == 'd' ? divs : sections;
    if (const auto end = walker.element_end(start)) {
      slides.push_back({std::string(html.substr(start, *end - start)), slides.size()});
      pos = *end;
    } else {
      pos = start + 1;
    }
  }
  return slides;
}

}  // namespace kestrova::deck
