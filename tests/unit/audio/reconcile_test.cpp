// meta.json against the recording files a crash left: which file each slide's entry names, with
// which length and time, and which files a newer take replaced.
#include <gtest/gtest.h>

#include "audio/reconcile.hpp"

namespace kestrova::audio {
namespace {

using Names = std::vector<std::string>;

// Modified times count nanoseconds from 1970, so one second is 10^9 of them; kThen is the test's
// stated instant in that unit.
constexpr std::int64_t kSecond = 1000000000;
// 2026-12-17T08:00:00Z and a later take.
constexpr std::int64_t kThen = std::int64_t{1797494400} * kSecond;
// 90.25 s after kThen; the expected text gives it as 08:01:30Z, so recorded_at drops the quarter
// second and keeps whole seconds.
constexpr std::int64_t kLater = kThen + 90 * kSecond + 250000000;

// A file found on disk: its name parts, modified time, and length, where nullopt means the
// container does not state one.
FoundRecording file(const std::string& key, const std::string& ext, std::int64_t modified,
                    std::optional<std::uint64_t> length) {
  return {{key, ext}, modified, length};
}

SlideAudioInfo info(std::uint64_t duration_ms, const std::string& recorded_at,
                    const std::string& ext) {
  return {duration_ms, recorded_at, ext};
}

// Flattens the slides as key:duration,time,ext each followed by a space, in the map's own order,
// which the expected strings take to be ascending key order; an empty map gives "".
std::string text(const SlideAudioMap& slides) {
  std::string out;
  for (const auto& [key, i] : slides)
    out += key + ":" + std::to_string(i.duration_ms) + "," + i.recorded_at + "," + i.ext + " ";
  return out;
}

// Sorted, so comparing superseded names does not depend on the order reconcile_recordings returns
// them in.
Names names(const std::vector<RecordingName>& files) {
  Names out;
  for (const auto& f : files) out.push_back(f.key + "." + f.ext);
  std::sort(out.begin(), out.end());
  return out;
}

// A save's name is a decimal index with no sign or leading zero that fits in 64 bits, one dot, and
// a non-empty extension whose case is kept as given; temporary and meta files match nothing.
TEST(RecordingFileName, OnlyTheNamesASaveGives) {
  const struct {
    const char* name;
    std::optional<std::pair<std::string, std::string>> parts;
  } cases[] = {
      {"3.webm", {{"3", "webm"}}},
      {"0.wav", {{"0", "wav"}}},
      {"12.WAV", {{"12", "WAV"}}},
      {"18446744073709551615.ogg", {{"18446744073709551615", "ogg"}}},
      {"18446744073709551616.ogg", std::nullopt},  // past a 64-bit index
      {"03.webm", std::nullopt},
      {"-1.webm", std::nullopt},
      {"3", std::nullopt},
      {"3.", std::nullopt},
      {".webm", std::nullopt},
      {"3.we.bm", std::nullopt},
      {"meta.json", std::nullopt},
      {".3.wav.tmp-8932-3-438049", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = recording_file_name(c.name);
    // ASSERT ends the test at the first case whose match or non-match is wrong, so later cases go
    // unchecked until it passes.
    ASSERT_EQ(got.has_value(), c.parts.has_value()) << c.name;
    if (got) {
      EXPECT_EQ(std::make_pair(got->key, got->ext), *c.parts) << c.name;
    }
  }
}

// Each case sets stored entries against files; a file's time replaces recorded_at only when its
// entry is added or its length or format changes. For example, slide 3 stored at 191570 ms with a
// later 195970 ms file becomes 195970 with the later time, while files that agree keep the old
// time.
TEST(ReconcileRecordings, TheFilesWinAndNoEntryIsLost) {
  const std::string old = "2026-12-01T10:00:00Z";
  const std::string then = "2026-12-17T08:00:00Z", later = "2026-12-17T08:01:30Z";
  // changed tells whether meta.json must be written back; superseded lists files a newer or named
  // take of the same slide displaced.
  const struct {
    const char* name;
    SlideAudioMap stored;
    std::vector<FoundRecording> files;
    std::string slides;  // afterwards
    bool changed;
    Names superseded;
  } cases[] = {
      {"a first take meta.json never named",
       {{"0", info(1200, old, "wav")}},
       {file("0", "wav", kThen, 1200), file("7", "wav", kLater, 4321)},
       "0:1200," + old + ",wav 7:4321," + later + ",wav ",
       true,
       {}},
      {"a continued take whose length meta.json missed",
       {{"3", info(191570, old, "wav")}},
       {file("3", "wav", kLater, 195970)},
       "3:195970," + later + ",wav ",
       true,
       {}},
      {"a length the container does not state keeps the stored one",
       {{"1", info(2500, old, "webm")}},
       {file("1", "webm", kLater, std::nullopt)},
       "1:2500," + old + ",webm ",
       false,
       {}},
      {"an unnamed file of unknown length",
       {},
       {file("4", "webm", kThen, std::nullopt)},
       "4:0," + then + ",webm ",
       true,
       {}},
      {"an entry whose file is gone stays",
       {{"5", info(900, old, "ogg")}},
       {},
       "5:900," + old + ",ogg ",
       false,
       {}},
      {"files and entries that agree",
       {{"0", info(1500, old, "webm")}, {"1", info(700, old, "wav")}},
       {file("0", "webm", kThen, 1500), file("1", "wav", kThen, 700)},
       "0:1500," + old + ",webm 1:700," + old + ",wav ",
       false,
       {}},
      // A re-recorded or continued take in another format, saved but not yet named.
      {"a newer file of another format",
       {{"2", info(1500, old, "webm")}},
       {file("2", "webm", kThen, 1500), file("2", "wav", kLater, 6000)},
       "2:6000," + later + ",wav ",
       true,
       {"2.webm"}},
      {"a newer file of another format and unknown length",
       {{"2", info(1500, old, "wav")}},
       {file("2", "wav", kThen, 1500), file("2", "mp4", kLater, std::nullopt)},
       "2:0," + later + ",mp4 ",
       true,
       {"2.wav"}},
      // The old file of a save whose clean-up failed.
      {"an older file of another format",
       {{"2", info(6000, old, "wav")}},
       {file("2", "wav", kLater, 6000), file("2", "webm", kThen, 1500)},
       "2:6000," + old + ",wav ",
       false,
       {"2.webm"}},
      {"files of the same time: the named one",
       {{"6", info(300, old, "ogg")}},
       {file("6", "wav", kThen, 300), file("6", "ogg", kThen, 300)},
       "6:300," + old + ",ogg ",
       false,
       {"6.wav"}},
      {"unnamed files of the same time: the same choice in any order",
       {},
       {file("8", "ogg", kThen, 1), file("8", "wav", kThen, 2), file("8", "mp4", kThen, 3)},
       "8:2," + then + ",wav ",
       true,
       {"8.mp4", "8.ogg"}},
      {"a clock before 1970",
       {},
       {file("9", "wav", -5 * kSecond, 10)},
       "9:10,1970-01-01T00:00:00Z,wav ",
       true,
       {}},
  };
  for (const auto& c : cases) {
    // The file path goes in unchanged and is checked to come out unchanged.
    const Reconciled got = reconcile_recordings(AudioMeta{"/decks/talk.html", c.stored}, c.files);
    EXPECT_EQ(text(got.meta.slides), c.slides) << c.name;
    EXPECT_EQ(got.changed, c.changed) << c.name;
    EXPECT_EQ(names(got.superseded), c.superseded) << c.name;
    EXPECT_EQ(got.meta.file_path, "/decks/talk.html") << c.name;
    // Reconciling again changes nothing more.
    if (c.superseded.empty()) {
      // The second pass gets the same c.files, superseded ones included, so only cases with none
      // superseded are rerun.
      const Reconciled again = reconcile_recordings(got.meta, c.files);
      EXPECT_FALSE(again.changed) << c.name;
    }
  }
}

}  // namespace
}  // namespace kestrova::audio
