/*
 * Extracts speaker notes from a deck's HTML text. Each script block whose opening tag mentions
 * "slide-notes" has its content parsed as JSON notes and converted to text. The result is filed
 * under the slide number of the nearest earlier data-slide attribute, or else under the count of
 * notes blocks seen so far. SlideAttributes moves through the attributes alongside the forward
 * scan, so each is found once.
 */
#include "notes/inline_notes.hpp"

#include <cstdint>
#include <limits>

#include "notes/slide_notes.hpp"
#include "notes/text_search.hpp"
#include "util/json.hpp"
#include "util/utf8.hpp"

namespace kestrova::notes {

namespace {

constexpr std::string_view kAttribute = "data-slide=\"";
constexpr std::size_t npos = std::string_view::npos;

// The data-slide attributes met so far while the scan moves forward, so that finding the last one
// before a block never searches the text again.
class SlideAttributes {
 public:
  explicit SlideAttributes(std::string_view text) : text_(text), next_(text.find(kAttribute)) {}

  // The key given by the last attribute that begins before `position`, or nothing.
  std::optional<std::string> key_before(std::size_t position) {
    // Attributes are consumed only forward, so positions must not decrease between calls; the scan
    // in extract_inline_notes_text only moves forward.
    while (next_ < position) {
      last_ = next_;
      next_ = text_.find(kAttribute, next_ + kAttribute.size());
      const std::size_t value = last_ + kAttribute.size();
      close_ = text_.find('"', value);
      // Example: data-slide="+07" gives the key "7". A value that is not a number leaves no key.
      key_ = close_ == npos ? std::nullopt : slide_number_key(text_.substr(value, close_ - value));
    }
    // A closing quote at or past the block's "<script" would make the value hold that "<": never
    // a number.
    if (last_ == npos || close_ == npos || close_ >= position) return std::nullopt;
    return key_;
  }

 private:
  std::string_view text_;
  std::size_t next_;
  std::size_t last_ = npos;
  std::size_t close_ = npos;
  std::optional<std::string> key_;
};

std::optional<std::string> block_text(std::string_view content) {
  auto document = util::parse_json(content);
  if (!document) return std::nullopt;
  auto notes = read_slide_notes(*document);
  if (!notes) return std::nullopt;
  return convert_rich_notes(*notes);
}

}  // namespace

std::optional<std::string> slide_number_key(std::string_view value) {
  // One leading "+" is allowed, and the key is written without leading zeros, so "007" and "+7"
  // both give "7".
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  if (value.empty()) return std::nullopt;
  std::uint64_t number = 0;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  for (const char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Refuses any value above 2^64-1, such as "18446744073709551616", before the multiplication
    // could wrap.
    if (number > (kMax - digit) / 10) return std::nullopt;
    number = number * 10 + digit;
  }
  return std::to_string(number);
}

std::optional<NoteMap> extract_inline_notes_text(std::string_view deck) {
  NoteMap notes;
  SlideAttributes attributes(deck);
  std::uint64_t counter = 0;
  std::size_t scan = 0;
  for (;;) {
    const std::size_t open = find_ascii_nocase(deck, "<script", scan);
    if (open == npos) break;
    // The opening tag runs to its first ">".
    const std::size_t tag_end = deck.find('>', open + 1);
    if (tag_end == npos) break;
    scan = tag_end + 1;
    const std::string_view tag = deck.substr(open, scan - open);
    // Only the opening tag is searched, case-insensitively, for "slide-notes". Other scripts are
    // skipped and not counted.
    if (find_ascii_nocase(tag, "slide-notes") == npos) continue;
    const std::size_t close = find_ascii_nocase(deck, "</script>", scan);
    // An unclosed notes block ends the scan, and the notes already found are kept.
    if (close == npos) break;
    const std::string_view content = util::trim_unicode_space(deck.substr(scan, close - scan));
    // The counter counts every notes block, including ones whose content fails to parse. The third
    // block's fallback key is therefore "2" regardless of the first two.
    std::string key = attributes.key_before(open).value_or(std::to_string(counter));
    // A later block with the same key replaces the earlier one.
    if (auto text = block_text(content)) notes.insert_or_assign(std::move(key), std::move(*text));
    ++counter;
    scan = close + std::string_view("</script>").size();
  }
  // A deck without usable notes yields nothing rather than an empty map.
  if (notes.empty()) return std::nullopt;
  return notes;
}

}  // namespace kestrova::notes
