#pragma once
// A deck's recordings folder against its meta.json. A save writes the recording before meta.json,
// so a crash between the two leaves a recording that meta.json does not name, or names with the
// length of the take it replaced. The files win: each slide's newest recording gets the entry,
// with the length its container states (the stored one where it states none).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/audio_meta.hpp"

namespace kestrova::audio {

// The slide key and extension in a recording file's name as audio_file_path makes it ("3.webm":
// "3" and "webm"); nothing for any other name ("03.webm", "meta.json", a temporary file).
struct RecordingName {
  std::string key;
  std::string ext;
};
std::optional<RecordingName> recording_file_name(std::string_view name);

// A recording file found in the folder.
struct FoundRecording {
  RecordingName name;
  std::int64_t modified_ns = 0;  // its modification time, nanoseconds since the epoch
  std::optional<std::uint64_t> length_ms;
};

struct Reconciled {
  AudioMeta meta;
  bool changed = false;  // `meta` differs from the one given
  // Files that a newer recording of their slide replaced: a save removes them once meta.json names
  // the new one, so a crash in between left them.
  std::vector<RecordingName> superseded;
};

// Entries are added or corrected, never removed: an entry whose file is gone stays as it was.
// An entry that is added or moved to another file takes that file's modification time as
// "recorded_at" (and a length of 0 when its container states none); an entry whose stored length
// disagrees with its file's takes the file's length and time.
Reconciled reconcile_recordings(AudioMeta meta, const std::vector<FoundRecording>& found);

}  // namespace kestrova::audio
