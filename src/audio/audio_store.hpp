#pragma once
// A deck's recordings: .kestrova/audio/HASH/ (HASH being file_path_hash of the deck path as the
// caller sent it) holding meta.json and one file per slide, "3.webm" for slide 3 recorded as webm.
// Errors are the texts the commands answer with.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "audio/audio_meta.hpp"
#include "util/result.hpp"

namespace kestrova::audio {

// The deck's recordings folder ("Could not determine home directory"). Not created here.
Result<std::filesystem::path> audio_dir(std::string_view deck_path);
std::filesystem::path audio_file_path(const std::filesystem::path& folder,
                                      std::uint64_t slide_index, std::string_view ext);

// meta.json of the folder; a missing one reads as no recordings for `deck_path`.
Result<AudioMeta> read_meta(const std::filesystem::path& folder, std::string_view deck_path);
// Creates the folder if needed and replaces meta.json.
Result<> write_meta(const std::filesystem::path& folder, const AudioMeta& meta);
// meta.json as read_meta() reads it, made to agree with the recording files in the folder (see
// reconcile.hpp), and written back when it did not; the folder is cleared of what crashed writes
// left. Every command reads the deck's recordings through this, so a take that a crash cut off from
// meta.json is listed, played, exported and deleted like any other.
Result<AudioMeta> read_recordings(const std::filesystem::path& folder, std::string_view deck_path);

Result<> save_audio(std::string_view deck_path, std::uint64_t slide_index,
                    std::string_view audio_base64, std::uint64_t duration_ms, std::string_view ext);

struct LoadedAudio {
  std::string bytes;  // empty as well when the slide has no recording file
  std::string ext;
};
Result<LoadedAudio> load_audio(std::string_view deck_path, std::uint64_t slide_index);

Result<> delete_audio(std::string_view deck_path, std::uint64_t slide_index);
Result<> delete_all_audio(std::string_view deck_path);
Result<SlideAudioMap> list_audio_slides(std::string_view deck_path);
Result<> export_audio(std::string_view deck_path, std::uint64_t slide_index,
                      const std::string& dest_path);

}  // namespace kestrova::audio
