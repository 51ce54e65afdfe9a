#include "audio/audio_store.hpp"

#include <cerrno>
#include <optional>
#include <system_error>

#include "audio/audio_rules.hpp"
#include "audio/reconcile.hpp"
#include "audio/recording_length.hpp"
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

// A recording file, read only where its container says how long it is.
class FileBytes final : public RecordingBytes {
 public:
  explicit FileBytes(const util::FileReader& file) : file_(file) {}
  std::uint64_t size() const override { return file_.size(); }
  std::string read(std::uint64_t offset, std::size_t count) const override {
    auto bytes = file_.read_at(offset, count);
    return bytes ? std::move(*bytes) : std::string();
  }

 private:
  const util::FileReader& file_;
};

// The recording files in the folder (regular files, symbolic links followed), with their times
// and lengths. A file that cannot be looked at is left out, as it could not be played either.
// What crashed writers left on the way is removed (util::remove_stale_temporaries); their names
// begin with a dot, which no recording's does.
std::vector<FoundRecording> find_recordings(const fs::path& folder) {
  std::vector<FoundRecording> found;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    util::remove_if_stale(*it);
    auto name = recording_file_name(it->path().filename().string());
    if (!name) continue;
    auto file = util::FileReader::open(it->path());
    if (!file) continue;
    found.push_back({std::move(*name), file->modified_ns(), recording_length_ms(FileBytes(*file))});
  }
  return found;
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

Result<AudioMeta> read_recordings(const fs::path& folder, std::string_view deck_path) {
  auto meta = read_meta(folder, deck_path);
  if (!meta || !util::path_exists(folder)) return meta;
  Reconciled found = reconcile_recordings(std::move(*meta), find_recordings(folder));
  // Written back, so that meta.json names what the folder holds; a folder that cannot be written
  // is still answered for as it is. Only once meta.json names a slide's newest recording are the
  // older ones let go, as the save that was cut short would have done.
  if (found.changed && !write_meta(folder, found.meta)) return std::move(found.meta);
  for (const RecordingName& old : found.superseded) {
    std::error_code ignored;
    fs::remove(folder / (old.key + "." + old.ext), ignored);
  }
  return std::move(found.meta);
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
  auto meta = read_recordings(*folder, deck_path);
  if (!meta) return meta.error();

  if (auto written = util::write_file_atomic(audio_file_path(*folder, slide_index, ext), *bytes);
      !written) {
    return fail("Failed to write audio file: " + written.error().text);
  }
  const std::string key = std::to_string(slide_index);
  const auto entry = meta->slides.find(key);
  std::optional<std::string> replaced_ext;
  if (entry != meta->slides.end() && entry->second.ext != ext) replaced_ext = entry->second.ext;
  const bool new_name = entry == meta->slides.end() || replaced_ext.has_value();
  meta->file_path = std::string(deck_path);
  meta->slides[key] = SlideAudioInfo{duration_ms, now_iso(), std::string(ext)};
  if (auto written = write_meta(*folder, *meta); !written) {
    // A save that fails leaves the slide as it was: a file that meta.json does not name would be
    // taken for a take that a crash cut off, and listed. A file of the name meta.json already
    // gives has replaced the old one, which is gone either way.
    if (new_name) {
      std::error_code ignored;
      fs::remove(audio_file_path(*folder, slide_index, ext), ignored);
    }
    return written;
  }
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
  auto meta = read_recordings(*folder, deck_path);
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
  auto meta = read_recordings(*folder, deck_path);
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
  auto meta = read_recordings(*folder, deck_path);
  if (!meta) return meta.error();
  return std::move(meta->slides);
}

Result<> export_audio(std::string_view deck_path, std::uint64_t slide_index,
                      const std::string& dest_path) {
  auto folder = audio_dir(deck_path);
  if (!folder) return folder.error();
  auto meta = read_recordings(*folder, deck_path);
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
