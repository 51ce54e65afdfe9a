// What a crash in the middle of a save leaves, and what the next command makes of it: a recording
// that meta.json never named is listed with its real length and its file's time, a length that
// meta.json missed is corrected, and the crashed writer's temporary files go. The crashes are
// real: a save in a child process that a file-size limit ends at its first write past it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>

#include "audio/audio_store.hpp"
#include "audio_fixture.hpp"
#include "support/file_limit.hpp"
#include "support/processes.hpp"
#include "util/base64.hpp"
#include "wav_bytes.hpp"

namespace kestrova::audio::testing {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// 2026-12-17T08:00:00Z, and a minute later.
const auto kThen =
    std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1797494400)));
const auto kLater = kThen + std::chrono::minutes(1);

const std::string kKilled = "killed by signal " + std::to_string(SIGXFSZ);

class AudioCrashTest : public AudioTest {
 protected:
  // The save of the slide in a child that is killed once a file it writes grows past `limit`.
  std::string save_killed(std::uint64_t slide, const std::string& bytes, std::uint64_t duration_ms,
                          std::size_t limit) {
    return test::in_child_killed_at_file_limit(limit, [&] {
      auto saved = save_audio(deck(), slide, util::encode_base64(bytes), duration_ms, "wav");
      return saved ? std::string("saved") : saved.error().text;
    });
  }
  std::string list() { return call("list_audio_slides", {{"filePath", deck()}}).json; }
  // The names that start with a dot: temporary files.
  Names hidden() const {
    Names out;
    for (const auto& name : names(folder()))
      if (name.starts_with('.')) out.push_back(name);
    return out;
  }
};

TEST_F(AudioCrashTest, AFirstTakeKilledBeforeItsEntryIsListed) {
  const std::string first = silent_wav(20, 1200), take = silent_wav(20, 1500);
  ASSERT_TRUE(save(0, first, "wav", 1200).ok);
  // The recording fits under the limit, the longer meta.json naming it does not.
  const std::size_t limit = take.size() + 8;
  ASSERT_GT(read(folder() / "meta.json")->size(), limit);
  ASSERT_EQ(save_killed(7, take, 1500, limit), kKilled);

  // As the crash left it: the recording renamed into place, meta.json without it, and the
  // temporary file of meta.json's write.
  EXPECT_EQ(read(folder() / "7.wav"), take);
  ASSERT_EQ(hidden().size(), 1u);
  EXPECT_TRUE(hidden().front().starts_with(".meta.json.tmp-")) << hidden().front();
  EXPECT_EQ(read(folder() / "meta.json")->find("\"7\""), std::string::npos);
  fs::last_write_time(folder() / "7.wav", kThen);

  const std::string listed = list();
  EXPECT_TRUE(listed.starts_with(R"({"0":{"duration_ms":1200,)")) << listed;
  EXPECT_TRUE(listed.ends_with(
      R"("7":{"duration_ms":1500,"recorded_at":"2026-12-17T08:00:00Z","ext":"wav"}})"))
      << listed;
  EXPECT_EQ(names(folder()), (Names{"0.wav", "7.wav", "meta.json"}));
  EXPECT_NE(read(folder() / "meta.json")->find("\"7\""), std::string::npos) << "written back";
  EXPECT_EQ(call("load_audio", {{"filePath", deck()}, {"slideIndex", 7}}).json,
            R"({"data":")" + util::encode_base64(take) + R"(","ext":"wav"})");
}

TEST_F(AudioCrashTest, AContinuedTakeGetsItsRealLength) {
  ASSERT_TRUE(save(3, silent_wav(1000, 191570), "wav", 191570).ok);
  const std::string stored = read(folder() / "meta.json").value();
  // The merged take renamed over the old one; meta.json still gives the old length.
  const std::string merged = silent_wav(1000, 195970);
  write(folder() / "3.wav", merged);
  fs::last_write_time(folder() / "3.wav", kThen);
  const std::string corrected =
      R"({"3":{"duration_ms":195970,"recorded_at":"2026-12-17T08:00:00Z","ext":"wav"}})";

  // Loading corrects it as listing does.
  EXPECT_EQ(call("load_audio", {{"filePath", deck()}, {"slideIndex", 3}}).json,
            R"({"data":")" + util::encode_base64(merged) + R"(","ext":"wav"})");
  EXPECT_NE(read(folder() / "meta.json")->find("\"duration_ms\": 195970"), std::string::npos);
  write(folder() / "meta.json", stored);
  EXPECT_EQ(list(), corrected);
  EXPECT_EQ(list(), corrected);
  EXPECT_EQ(names(folder()), (Names{"3.wav", "meta.json"}));
}

// A continued take is saved as WAV whatever the first take was: killed before meta.json names it,
// the newer file wins, and the older one goes as the save would have removed it.
TEST_F(AudioCrashTest, ANewerTakeInAnotherFormatReplacesTheOlder) {
  ASSERT_TRUE(save(2, "recorded as webm", "webm", 1500).ok);
  write(folder() / "2.wav", silent_wav(20, 6000));
  fs::last_write_time(folder() / "2.webm", kThen);
  fs::last_write_time(folder() / "2.wav", kLater);

  EXPECT_EQ(list(),
            R"({"2":{"duration_ms":6000,"recorded_at":"2026-12-17T08:01:00Z","ext":"wav"}})");
  EXPECT_EQ(names(folder()), (Names{"2.wav", "meta.json"}));
  // Deleted, it stays deleted.
  EXPECT_EQ(call("delete_audio", {{"filePath", deck()}, {"slideIndex", 2}}).json, "null");
  EXPECT_EQ(list(), "{}");
  EXPECT_EQ(names(folder()), (Names{"meta.json"}));
}

TEST_F(AudioCrashTest, ACrashedWritersTemporaryFilesGoWithTheNextCommand) {
  ASSERT_TRUE(save(0, silent_wav(20, 1000), "wav", 1000).ok);
  // Killed half-way through writing the recording itself.
  ASSERT_EQ(save_killed(2, std::string(8192, 'a'), 3000, 1024), kKilled);
  ASSERT_EQ(hidden().size(), 1u);
  const std::string partial = hidden().front();
  EXPECT_TRUE(partial.starts_with(".2.wav.tmp-")) << partial;
  EXPECT_EQ(fs::file_size(folder() / partial), 1024u);
  // The temporary files of writers still at work stay: this process's, and another running
  // process's of this program.
  const test::RunningChild writer(test::RunningChild::Program::this_one);
  const std::string own = ".meta.json.tmp-" + std::to_string(::getpid()) + "-9-1";
  const std::string other = ".1.wav.tmp-" + std::to_string(writer.pid()) + "-0-2";
  write(folder() / own, "in flight");
  write(folder() / other, "in flight");

  EXPECT_TRUE(list().starts_with(R"({"0":{"duration_ms":1000,)")) << list();
  EXPECT_EQ(list().find("\"2\""), std::string::npos);
  Names expected{own, other};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(hidden(), expected);
  EXPECT_EQ(names(folder()).size(), 4u);  // 0.wav, meta.json and the two in flight
}

}  // namespace
}  // namespace kestrova::audio::testing
