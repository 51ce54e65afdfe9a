/*
 * Matches a recordings folder's files against meta.json's slide entries. recording_file_name
 * splits a file name into slide key and extension. reconcile_recordings groups the found files by
 * key, picks each slide's newest with is_newer, lists the rest as superseded, and adds or corrects
 * the entry so that it names the newest file.
 */
#include "audio/reconcile.hpp"

#include <charconv>
#include <cstdint>
#include <map>
#include <string>
#include <system_error>

#include "audio/audio_rules.hpp"
#include "util/timestamp.hpp"

namespace kestrova::audio {

namespace {

bool is_slide_key(std::string_view text) {
  // Decimal as std::to_string writes a 64-bit index: no sign, no leading zero, nothing past
  // 18446744073709551615.
  std::uint64_t value = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  // A round trip: "03" parses as 3 but writes back as "3", so it is refused; text past 64 bits
  // fails the parse.
  return parsed.ec == std::errc{} && std::to_string(value) == text;
}

std::string modified_text(const FoundRecording& file) {
  // Whole seconds, truncated; a time before the epoch becomes 0.
  const std::int64_t seconds = file.modified_ns / 1000000000;
  return util::format_timestamp(seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0);
}

// The later of two files of one slide; at the same time the one the entry names, else the later
// extension in text order, so that the choice never depends on the folder's order.
bool is_newer(const FoundRecording& a, const FoundRecording& b, const SlideAudioInfo* entry) {
  if (a.modified_ns != b.modified_ns) return a.modified_ns > b.modified_ns;
  if (entry != nullptr && (a.name.ext == entry->ext) != (b.name.ext == entry->ext))
    return a.name.ext == entry->ext;
  return a.name.ext > b.name.ext;
}

}  // namespace

std::optional<RecordingName> recording_file_name(std::string_view name) {
  // The first dot splits the name, so "3.webm.tmp" yields the extension "webm.tmp", which the
  // extension rule refuses.
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view key = name.substr(0, dot), ext = name.substr(dot + 1);
  if (!is_slide_key(key) || !is_valid_ext(ext)) return std::nullopt;
  return RecordingName{std::string(key), std::string(ext)};
}

Reconciled reconcile_recordings(AudioMeta meta, const std::vector<FoundRecording>& found) {
  Reconciled out{std::move(meta), false, {}};
  std::map<std::string, std::vector<const FoundRecording*>> by_slide;
  for (const FoundRecording& file : found) by_slide[file.name.key].push_back(&file);

  for (const auto& [key, files] : by_slide) {
    const auto entry = out.meta.slides.find(key);
    const SlideAudioInfo* stored = entry == out.meta.slides.end() ? nullptr : &entry->second;
    // Every group holds at least one file, so front() is a valid first guess.
    const FoundRecording* newest = files.front();
    for (const FoundRecording* file : files) {
      if (is_newer(*file, *newest, stored)) newest = file;
    }
    for (const FoundRecording* file : files) {
      if (file != newest) out.superseded.push_back(file->name);
    }
    // The entry already names the newest file, so only a length the container states that differs
    // replaces the stored length and time.
    if (stored != nullptr && stored->ext == newest->name.ext) {
      if (newest->length_ms && *newest->length_ms != stored->duration_ms) {
        entry->second.duration_ms = *newest->length_ms;
        entry->second.recorded_at = modified_text(*newest);
        out.changed = true;
      }
      continue;
    }
    out.meta.slides[key] =
        SlideAudioInfo{newest->length_ms.value_or(0), modified_text(*newest), newest->name.ext};
    out.changed = true;
  }
  return out;
}

}  // namespace kestrova::audio
