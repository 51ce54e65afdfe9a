/*
 * Reads one slide's structured notes from JSON and renders them as a single markdown-like text.
 * Reading checks types strictly and reports the first mismatch. The conversion keeps only the
 * parts that are present and not empty.
 */
#include "notes/slide_notes.hpp"

#include "util/json.hpp"

namespace kestrova::notes {

namespace json = boost::json;

namespace {

Result<std::string> string_of(const json::value& value) {
  if (!value.is_string()) return util::invalid_json_type(value, "a string");
  return std::string(value.get_string());
}

// Every element must be a string; the first one that is not ends the read with its type error, and
// no partial list is returned.
Result<std::vector<std::string>> strings_of(const json::value& value) {
  if (!value.is_array()) return util::invalid_json_type(value, "a sequence");
  std::vector<std::string> items;
  items.reserve(value.get_array().size());
  for (const json::value& item : value.get_array()) {
    auto text = string_of(item);
    if (!text) return text.error();
    items.push_back(std::move(*text));
  }
  return items;
}

}  // namespace

Result<SlideNotes> read_slide_notes(const json::value& value) {
  if (!value.is_object()) return util::invalid_json_type(value, "struct SlideNotes");
  // The strict reader has already refused repeated keys.
  SlideNotes notes;
  for (const auto& member : value.get_object()) {
    const std::string_view key = member.key();
    const json::value& field = member.value();
    // Null is skipped before any type check, so "title": null reads as not given rather than as an
    // error.
    if (field.is_null()) continue;
    if (key == "title" || key == "script") {
      auto text = string_of(field);
      if (!text) return text.error();
      (key == "title" ? notes.title : notes.script) = std::move(*text);
    } else if (key == "notes") {
      auto items = strings_of(field);
      if (!items) return items.error();
      notes.notes = std::move(*items);
    }
  }
  return notes;
}

std::optional<std::string> convert_rich_notes(const SlideNotes& notes) {
  std::vector<std::string> parts;
  if (notes.title && !notes.title->empty()) parts.push_back("**" + *notes.title + "**");
  if (notes.script && !notes.script->empty()) parts.push_back(*notes.script);
  // An empty list is left out, but an empty string item still gives a "- " line.
  if (notes.notes && !notes.notes->empty()) {
    std::string points;
    for (const std::string& item : *notes.notes) {
      if (!points.empty()) points += '\n';
      points += "- " + item;
    }
    parts.push_back(std::move(points));
  }
  // Example: title "Intro" and notes ["a","b"] give "**Intro**\n\n- a\n- b".
  if (parts.empty()) return std::nullopt;
  std::string text = std::move(parts.front());
  for (std::size_t i = 1; i < parts.size(); ++i) text += "\n\n" + parts[i];
  return text;
}

}  // namespace kestrova::notes
