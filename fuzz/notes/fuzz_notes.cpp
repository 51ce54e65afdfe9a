// Notes import from arbitrary bytes: nothing crashes, the embedded-notes scan agrees with a plain
// reference (a lower-cased copy searched with std::string_view, the slide key found by searching
// backwards from every block), and the sidecar reader keeps its forms apart.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "notes/inline_notes.hpp"
#include "notes/sidecar.hpp"
#include "notes/slide_notes.hpp"
#include "notes/text_search.hpp"
#include "util/json.hpp"
#include "util/utf8.hpp"

namespace {

using kestrova::notes::NoteMap;

void check(bool ok) {
  if (!ok) std::abort();
}

std::optional<NoteMap> reference_extract(std::string_view deck) {
  std::string folded(deck);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const std::string_view low(folded);
  constexpr auto npos = std::string_view::npos;
  NoteMap notes;
  std::uint64_t counter = 0;
  std::size_t scan = 0;
  for (;;) {
    const std::size_t open = low.find("<script", scan);
    if (open == npos) break;
    const std::size_t tag_end = low.find('>', open);
    if (tag_end == npos) break;
    scan = tag_end + 1;
    if (low.substr(open, scan - open).find("slide-notes") == npos) continue;
    const std::size_t close = low.find("</script>", scan);
    if (close == npos) break;
    const std::string_view content =
        kestrova::util::trim_unicode_space(deck.substr(scan, close - scan));
    const std::string_view before = deck.substr(0, open);
    std::string key = std::to_string(counter);
    if (const std::size_t at = before.rfind("data-slide=\""); at != npos) {
      const std::string_view rest = before.substr(at + 12);
      if (const std::size_t quote = rest.find('"'); quote != npos) {
        if (auto number = kestrova::notes::slide_number_key(rest.substr(0, quote))) key = *number;
      }
    }
    if (auto document = kestrova::util::parse_json(content)) {
      if (auto slide = kestrova::notes::read_slide_notes(*document)) {
        if (auto text = kestrova::notes::convert_rich_notes(*slide)) notes[key] = *text;
      }
    }
    ++counter;
    scan = close + 9;
  }
  if (notes.empty()) return std::nullopt;
  return notes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Decks and sidecars are only ever looked at once they are known to be UTF-8.
  if (!kestrova::util::is_valid_utf8(text)) return 0;

  const auto notes = kestrova::notes::extract_inline_notes_text(text);
  check(!notes || !notes->empty());
  if (size <= 4096) check(notes == reference_extract(text));

  const auto sidecar = kestrova::notes::import_sidecar_text(text);
  check(!sidecar || !sidecar->empty());
  if (sidecar) {
    const auto document = kestrova::util::parse_json(text);
    check(document && document->is_object());
    check(sidecar->size() <= document->get_object().size());
  }
  return 0;
}
