// What a crashed write leaves behind: the temporary files of write_file_atomic are told by their
// name and by whether the process named in it still writes; only those of ended writers go.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "support/file_limit.hpp"
#include "support/processes.hpp"
#include "support/scratch_env.hpp"
#include "util/files.hpp"

namespace kestrova::util {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

TEST(AtomicTemporaryWriter, ReadsThePidFromTheWritersOwnNames) {
  const struct {
    const char* name;
    std::optional<long> pid;
  } cases[] = {
      {".meta.json.tmp-8932-3-438049", 8932},
      {".2.wav.tmp-1-0-0", 1},
      {".a.tmp-b.json.tmp-77-1-2", 77},  // the last marker counts
      {".recent.json.tmp-4194304-12-999999", 4194304},
      {"meta.json", std::nullopt},
      {".meta.json", std::nullopt},
      {"meta.json.tmp-8932-3-438049", std::nullopt},  // no leading dot
      {".tmp-8932-3-438049", std::nullopt},           // no target name
      {".meta.json.tmp-8932-3", std::nullopt},
      {".meta.json.tmp-8932-3-4-5", std::nullopt},
      {".meta.json.tmp-8932-3-438049-", std::nullopt},
      {".meta.json.tmp-8932-3-438049.bak", std::nullopt},
      {".meta.json.tmp--3-438049", std::nullopt},
      {".meta.json.tmp-0-3-438049", std::nullopt},
      {".meta.json.tmp-+12-3-4", std::nullopt},
      {".meta.json.tmp-9999999999-3-4", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(atomic_temporary_writer(c.name), c.pid) << c.name;
}

TEST(IsLiveWriter, ThisProgramsRunningProcessesOnly) {
  const test::RunningChild same(test::RunningChild::Program::this_one);
  const test::RunningChild other(test::RunningChild::Program::another);
  EXPECT_TRUE(is_live_writer(::getpid()));
  EXPECT_TRUE(is_live_writer(same.pid()));
  EXPECT_FALSE(is_live_writer(other.pid())) << "a process of another program";
  EXPECT_FALSE(is_live_writer(test::ended_process_id()));
}

TEST(RemoveStaleTemporaries, RemovesWhatEndedWritersLeftAndNothingElse) {
  const test::ScratchFolder scratch("kestrova-stale");
  const fs::path folder = scratch.path();
  const test::RunningChild same(test::RunningChild::Program::this_one);
  const test::RunningChild other(test::RunningChild::Program::another);
  const std::string ended = std::to_string(test::ended_process_id());
  const auto temp = [](const std::string& target, const std::string& pid) {
    return "." + target + ".tmp-" + pid + "-3-438049";
  };

  // A real leftover: a save in a child that the file-size limit ends in the middle of writing.
  ASSERT_EQ(test::in_child_killed_at_file_limit(
                1024,
                [&] {
                  return write_file_atomic(folder / "2.wav", std::string(8192, 'a')) ? "saved"
                                                                                     : "failed";
                }),
            "killed by signal " + std::to_string(SIGXFSZ));
  Names left;
  for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename());
  ASSERT_EQ(left.size(), 1u);
  ASSERT_TRUE(left.front().starts_with(".2.wav.tmp-")) << left.front();
  EXPECT_EQ(fs::file_size(folder / left.front()), 1024u);

  const Names removed = {temp("meta.json", ended), temp("notes.json", std::to_string(other.pid()))};
  const Names kept = {
      "meta.json",
      "2.wav",
      temp("meta.json", std::to_string(::getpid())),                // this process's own, in flight
      temp("meta.json", std::to_string(same.pid())),                // another running process of this program
      "." + std::string("meta.json.tmp-") + ended,  // not the writer's name
      "meta.json.tmp-" + ended + "-1-2",
  };
  for (const auto& name : removed) test::write_file(folder / name, "left");
  for (const auto& name : kept) test::write_file(folder / name, "kept");
  fs::create_directory(folder / temp("folder", ended));  // a folder is no temporary file

  remove_stale_temporaries(folder);

  Names expected = kept;
  expected.push_back(temp("folder", ended));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(test::sorted_names(folder), expected);

  // A folder that is not there is no failure.
  remove_stale_temporaries(folder / "missing");
}

}  // namespace
}  // namespace kestrova::util
