/*
 * Turns a deck's recording records into JSON objects and back. The writers nest each slide's entry
 * inside the deck object. read_audio_meta gives util::read_file_path_and_slides a callback that
 * reads each slide value with read_slide and stores it under its key in meta.slides, then takes
 * the file path that call returns.
 */
#include "audio/audio_meta.hpp"

#include "audio/audio_rules.hpp"
#include "util/json.hpp"
#include "util/stored_json.hpp"

namespace kestrova::audio {

namespace json = boost::json;

namespace {

Result<SlideAudioInfo> read_slide(const json::value& value) {
  if (!value.is_object()) return util::invalid_json_type(value, "struct SlideAudioInfo");
  // The strict reader has already refused repeated keys.
  SlideAudioInfo info;
  // Set before the loop, so a slide without "ext" keeps "webm" and a present one overwrites it.
  info.ext = std::string(kDefaultExt);
  // These flags are needed because 0 and an empty string are valid values and cannot show that a
  // field was absent.
  bool have_duration = false, have_recorded_at = false;
  // Keys other than the three match no branch and are skipped.
  for (const auto& member : value.get_object()) {
    if (member.key() == "duration_ms") {
      auto duration = util::read_u64_field(member.value());
      if (!duration) return duration.error();
      info.duration_ms = *duration;
      have_duration = true;
    } else if (member.key() == "recorded_at") {
      auto recorded_at = util::read_string_field(member.value());
      if (!recorded_at) return recorded_at.error();
      info.recorded_at = std::move(*recorded_at);
      have_recorded_at = true;
    } else if (member.key() == "ext") {
      auto ext = util::read_string_field(member.value());
      if (!ext) return ext.error();
      if (!is_valid_ext(*ext)) {
        return fail("invalid value: " + util::describe_json(member.value()) +
                    ", expected an extension of ASCII letters and digits");
      }
      info.ext = std::move(*ext);
    }
  }
  // Checked after the loop, so a bad field value is reported before a missing field.
  if (!have_duration) return fail("missing field `duration_ms`");
  if (!have_recorded_at) return fail("missing field `recorded_at`");
  return info;
}

}  // namespace

json::object slide_audio_info_json(const SlideAudioInfo& info) {
  json::object out;
  out["duration_ms"] = info.duration_ms;
  out["recorded_at"] = info.recorded_at;
  out["ext"] = info.ext;
  return out;
}

json::object slides_json(const SlideAudioMap& slides) {
  json::object out;
  // std::map iterates in text order, so slide "10" is written before slide "2".
  for (const auto& [key, info] : slides) out[key] = slide_audio_info_json(info);
  return out;
}

json::object audio_meta_json(const AudioMeta& meta) {
  json::object out;
  out["file_path"] = meta.file_path;
  out["slides"] = slides_json(meta.slides);
  return out;
}

Result<AudioMeta> read_audio_meta(std::string_view text) {
  AudioMeta meta;
  auto path = util::read_file_path_and_slides(
      text, "struct AudioMeta", [&](std::string_view key, const json::value& value) -> Result<> {
        auto info = read_slide(value);
        if (!info) return info.error();
        meta.slides[std::string(key)] = std::move(*info);
        return {};
      });
  if (!path) return path.error();
  meta.file_path = std::move(*path);
  return meta;
}

}  // namespace kestrova::audio
