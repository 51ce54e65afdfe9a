#pragma once
// The records of a deck's recordings folder: meta.json holds {"file_path": ..., "slides": {key:
// {"duration_ms", "recorded_at", "ext"}}}, the key being the slide index in decimal.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include <boost/json/object.hpp>

#include "util/result.hpp"

namespace kestrova::audio {

struct SlideAudioInfo {
  std::uint64_t duration_ms = 0;
  std::string recorded_at;
  std::string ext;
};

// Slide key to its recording; the order of the members carries no meaning.
using SlideAudioMap = std::map<std::string, SlideAudioInfo>;

struct AudioMeta {
  std::string file_path;
  SlideAudioMap slides;
};

// Keys in the order "duration_ms", "recorded_at", "ext".
boost::json::object slide_audio_info_json(const SlideAudioInfo& info);
boost::json::object slides_json(const SlideAudioMap& slides);
// "file_path" then "slides".
boost::json::object audio_meta_json(const AudioMeta& meta);

// Both keys required, other keys skipped; in each slide "duration_ms" and "recorded_at" required,
// "ext" read as "webm" when missing and held to the extension rule, since it becomes part of a
// path. The error is the reader's description ("missing field `duration_ms`").
Result<AudioMeta> read_audio_meta(std::string_view text);

}  // namespace kestrova::audio
