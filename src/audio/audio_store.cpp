#include "audio/audio_store.hpp"

#include <cerrno>
#include <optional>
#include <system_error>

#include "audio/audio_rules.hpp"
#include "util/data_dir.hpp"
#include "util/files.hpp"
#include "util/path_hash.hpp"
#include "util/stored_json.hpp"
#include "util/timestamp.hpp"

namespace kestrova::audio {

namespace fs = std::filesystem;

namespace {

Result<> create_audio_dir(const fs::path& folder) {
  if (auto made = util::create_dir_all(folder); !made) {
    return fail("Failed to create audio directory: " + made.error().text);
  }
  return {};
}

// The extension of the slide's recording: the stored one, else the one a recording saved without
// metadata would have.
std::string recorded_ext(const AudioMeta& meta, const std::string& key) {
  const auto entry = meta.slides.find(key);
  return entry == meta.slides.end() ? std::string(kDefaultExt) : entry->second.ext;
}

std::string now_iso() {
  return util::format_timestamp(util::now_seconds());
}

}  // namespace

Result<fs::path> audio_dir(std::string_view deck_path) {
  auto data = util::data_dir();
  if (!data) return data.error();
  return *data / "audio" / util::file_path_hash(deck_path);
}

fs::path audio_file_path(const fs::path& folder, std::uint64_t slide_index, std::string_view ext) {
  return folder / (std::to_string(slide_index) + "." + std::string(ext));
}

Result<AudioMeta> read_meta(const fs::path& folder, std::string_view deck_path) {
  auto text = util::read_stored_text(folder / "meta.json");
  if (!text) return fail("Failed to read audio meta: " + text.error().text);
  if (!*text) return AudioMeta{std::string(deck_path), {}};
  auto meta = read_audio_meta(**text);
  if (!meta) return fail("Failed to parse audio meta: " + meta.error().text);
  return meta;
}

Result<> write_meta(const fs::path& folder, const AudioMeta& meta) {
  if (auto made = create_audio_dir(folder); !made) return made;
  // The pretty writer cannot fail, so there is no serialisation error to report.
  if (auto written = util::write_stored_json(folder / "meta.json", audio_meta_json(meta));
      !written) {
    return fail("Failed to write audio meta: " + written.error().text);
  }
  return {};
}

Result<> save_audio(std::string_view deck_path, std::uint64_t slide_index,
                    std::string_view audio_base64, std::uint64_t duration_ms,
                    std::string_view ext) {
  if (!is_valid_ext(ext)) return fail(invalid_ext_text());
  auto bytes = decode_audio_data(audio_base64);
  if (!bytes) return bytes.error();
  auto folder = audio_dir(deck_path);
  if (!folder) return folder.error();
  if (auto made = create_audio_dir(*folder); !made) return made;
  auto meta = read_meta(*folder, deck_path);
  if (!meta) return meta.error();

  if (auto written = util::write_file_atomic(audio_file_path(*folder, slide_index, ext), *bytes);
      !written) {
    return fail("Failed to write audio file: " + written.error().text);
  }
  const std::string key = std::to_string(slide_index);
  std::optional<std::string> replaced_ext;
  if (const auto entry = meta->slides.find(key);
      entry != meta->slides.end() && entry->second.ext != ext) {
    replaced_ext = entry->second.ext;
  }
  meta->file_path = std::string(deck_path);
  meta->slides[key] = SlideAudioInfo{duration_ms, now_iso(), std::string(ext)};
  if (auto written = write_meta(*folder, *meta); !written) return written;
  // Only now that meta.json names the new file is the old one let go: had the write failed, the
  // entry would still point at it.
  if (replaced_ext) {
    std::error_code ignored;
    fs::remove(audio_file_path(*folder, slide_index, *replaced_ext), ignored);
  }
  return {};
}

Result<LoadedAudio> load_audio(std::string_view deck_path, std::uint64_t slide_index) {
  auto folder = audio_dir(deck_path);
  if (!folder) return folder.error();
  auto meta = read_meta(*folder, deck_path);
  if (!meta) return meta.error();
  LoadedAudio loaded{{}, recorded_ext(*meta, std::to_string(slide_index))};
  const fs::path file = audio_file_path(*folder, slide_index, loaded.ext);
  if (!util::path_exists(file)) return loaded;
  auto bytes = util::read_file(file);
  if (!bytes) return fail("Failed to read audio file: " + bytes.error().text);
  loaded.bytes = std::move(*bytes);
  return loaded;
}

Result<> delete_audio(std::string_view deck_path, std::uint64_t slide_index) {
  auto folder = audio_dir(deck_path);
  if (!folder) return folder.error();
  auto meta = read_meta(*folder, deck_path);
  if (!meta) return meta.error();
  const std::string key = std::to_string(slide_index);
  if (const auto entry = meta->slides.find(key); entry != meta->slides.end()) {
    const fs::path file = audio_file_path(*folder, slide_index, entry->second.ext);
    if (util::path_exists(file)) {
      std::error_code ec;
      fs::remove(file, ec);
      if (ec) return fail("Failed to delete audio file: " + util::os_error_text(ec.value()));
    }
    meta->slides.erase(entry);
  } else {
    // A recording saved without its entry can only have one of the recorder's own extensions.
    for (const std::string_view ext : {std::string_view("webm"), std::string_view("mp4")}) {
      std::error_code ignored;
      fs::remove(audio_file_path(*folder, slide_index, ext), ignored);
    }
  }
  return write_meta(*folder, *meta);
}

Result<> delete_all_audio(std::string_view deck_path) {
  auto folder = audio_dir(deck_path);
  if (!folder) return folder.error();
  if (!util::path_exists(*folder)) return {};
  std::error_code ec;
  fs::remove_all(*folder, ec);
  if (ec) return fail("Failed to delete audio directory: " + util::os_error_text(ec.value()));
  return {};
}

Result<SlideAudioMap> list_audio_slides(std::string_view deck_path) {
  auto folder = audio_dir(deck_path);
  if (!folder) return folder.error();
  auto meta = read_meta(*folder, deck_path);
  if (!meta) return meta.error();
  return std::move(meta->slides);
}

Result<> export_audio(std::string_view deck_path, std::uint64_t slide_index,
                      const std::string& dest_path) {
  auto folder = audio_dir(deck_path);
  if (!folder) return folder.error();
  auto meta = read_meta(*folder, deck_path);
  if (!meta) return meta.error();
  const fs::path file =
      audio_file_path(*folder, slide_index, recorded_ext(*meta, std::to_string(slide_index)));
  if (!util::path_exists(file)) return fail("No audio recording found for this slide");
  // The recording itself, under whatever name, is never replaced by its own copy.
  std::error_code ec;
  if (fs::equivalent(file, fs::path(dest_path), ec))
    return fail("Failed to export audio: " + util::os_error_text(EEXIST));
  auto bytes = util::read_file(file);
  if (!bytes) return fail("Failed to export audio: " + bytes.error().text);
  // Replaced whole, so a failed copy leaves the earlier file as it was; a file the user keeps
  // private stays so.
  if (auto written = util::write_file_atomic(dest_path, *bytes, 0644, util::ExistingMode::kept);
      !written)
    return fail("Failed to export audio: " + written.error().text);
  return {};
}

}  // namespace kestrova::audio
