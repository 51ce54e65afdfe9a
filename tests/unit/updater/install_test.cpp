/*
 * These tests cover the updater's install steps, each inside its own temporary folder. gunzip is
 * checked on gzip data that the test-support gzip helper makes, and on damaged input.
 * replace_executable is checked to swap the program's bytes while keeping it executable and
 * leaving no extra file. check_installable must explain an unwritable folder. running_executable
 * must find the test binary itself.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>

#include "support/gzip.hpp"
#include "updater/install.hpp"
#include "util/files.hpp"

namespace kestrova::updater {
namespace {

namespace fs = std::filesystem;

using test::gzip;

class Install : public ::testing::Test {
 protected:
  // The process id and test name make the folder unique across concurrent runs and across tests in
  // one run.
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("kestrova-install-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  // TearDown also runs after a failed assertion, so no folder is left behind.
  void TearDown() override { fs::remove_all(folder_); }
  // entries counts only the folder's direct children.
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), {}));
  }
  fs::path folder_;
};

TEST_F(Install, GunzipGivesTheContentAndRefusesDamagedFiles) {
  std::string big;
  // The loop stops once the text reaches 300000 bytes. It gives a large, not trivially repeating
  // input.
  for (int i = 0; big.size() < 300000; ++i) big += std::to_string(i * 7919 % 1000003);
  const std::string compressed = gzip(big);
  EXPECT_EQ(gunzip(compressed).value(), big);
  // The gzip of empty content is still a complete stream, so it decodes to "". The empty input
  // below is refused.
  EXPECT_EQ(gunzip(gzip("")).value(), "");
  const struct {
    const char* name;
    std::string bytes;
  } bad[] = {
      {"truncated", compressed.substr(0, compressed.size() / 2)},
      {"without its trailer", compressed.substr(0, compressed.size() - 4)},
      {"not gzip", "plain text, not compressed"},
      {"empty", ""},
      {"with bytes after it", compressed + "junk"},
  };
  // Every kind of damage gets the same text, including extra bytes after a complete stream.
  for (const auto& c : bad) {
    const auto result = gunzip(c.bytes);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().text, "the update file is not a complete gzip file") << c.name;
  }
}

TEST_F(Install, ReplacesTheExecutableWithAnExecutableFileAndLeavesNothingBeside) {
  const fs::path exe = folder_ / "kestrova";
  // The old file starts out executable (0755), so the replacement must stay executable too.
  ASSERT_TRUE(util::write_file_atomic(exe, "old", 0755));
  ASSERT_TRUE(replace_executable(exe, "new program"));
  EXPECT_EQ(util::read_file(exe).value(), "new program");
  struct stat info {};
  ASSERT_EQ(::stat(exe.c_str(), &info), 0);
  EXPECT_TRUE(info.st_mode & S_IXUSR);
  // A single entry shows no temporary or backup file was left beside the executable.
  EXPECT_EQ(entries(), 1u);
}

TEST_F(Install, AFolderTheUserCannotWriteIsRefusedWithAClearText) {
  // The executable does not exist yet at this path, so the check looks only at the folder.
  EXPECT_TRUE(check_installable(folder_ / "kestrova"));
  // Not writable even for root.
  const auto refused = check_installable("/proc/1/kestrova");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().text.find("Cannot install the update: the application's folder /proc/1 "
                                      "is not writable by this user"),
            std::string::npos)
      << refused.error().text;
  // The message also points users toward their package manager.
  EXPECT_NE(refused.error().text.find("package manager"), std::string::npos);
}

TEST_F(Install, FindsTheRunningExecutable) {
  const auto exe = running_executable();
  ASSERT_TRUE(exe) << exe.error().text;
  // The test binary is named unit_updater, so the lookup found this very process.
  EXPECT_EQ(exe->filename(), "unit_updater");
}

}  // namespace
}  // namespace kestrova::updater
