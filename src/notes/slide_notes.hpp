#pragma once
// Structured notes for one slide, as decks embed them and rich sidecars hold them, and their
// conversion into one note text.
#include <optional>
#include <string>
#include <vector>

#include <boost/json/value.hpp>

#include "util/result.hpp"

namespace kestrova::notes {

struct SlideNotes {
  std::optional<std::string> title;
  std::optional<std::string> script;
  std::optional<std::vector<std::string>> notes;
};

// Reads one object with the optional members "title", "script" (strings) and "notes" (array of
// strings); absent and null both mean not given, other keys are skipped. The error describes the
// first wrong value.
Result<SlideNotes> read_slide_notes(const boost::json::value& value);

// "**title**", the script and the points as "- item" lines, the parts that are given and not
// empty joined by a blank line; nothing when no part is.
std::optional<std::string> convert_rich_notes(const SlideNotes& notes);

}  // namespace kestrova::notes
