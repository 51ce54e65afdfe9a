// The private download folder: created closed to others, and refused when anything else is in its
// place.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "library/temp_folder.hpp"
#include "scratch.hpp"

namespace kestrova::library {
namespace {

namespace fs = std::filesystem;
using testing::Scratch;

// Returns the permission bits of the path itself, including setuid, setgid and sticky, without
// following a link.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

// The umask is cleared only around the call. An exact 0700 mode therefore shows download_folder
// sets its own permissions rather than leaning on the process mask. The folder is TMPDIR/kestrova-
// followed by the real user id.
TEST(DownloadFolder, CreatedPrivateInTheTemporaryFolder) {
  Scratch scratch;
  const mode_t old_mask = ::umask(0);  // a permissive umask must not open the folder
  auto folder = download_folder();
  ::umask(old_mask);
  ASSERT_TRUE(folder) << folder.error().text;
  EXPECT_EQ(*folder, scratch.temp() / ("kestrova-" + std::to_string(::getuid())));
  EXPECT_TRUE(fs::is_directory(*folder));
  EXPECT_EQ(mode_of(*folder), 0700u);
  // An existing private folder is used as it is.
  scratch.write(folder->lexically_relative(scratch.path()) / "kept.html", "x");
  ASSERT_TRUE(download_folder());
  EXPECT_TRUE(fs::exists(*folder / "kept.html"));
}

// Each row plants one thing at the folder's path and expects refusal. Any mode other than exactly
// 0700, the sticky bit included, is rejected with the octal mode in the text. A link, dangling or
// not, is refused without being followed, and a plain file is refused as not a folder.
TEST(DownloadFolder, RefusesAnythingElseInItsPlace) {
  Scratch scratch;
  const fs::path folder = scratch.temp() / ("kestrova-" + std::to_string(::getuid()));
  const fs::path elsewhere = scratch.path() / "elsewhere";
  fs::create_directories(elsewhere);
  ::chmod(elsewhere.c_str(), 0700);

  const struct {
    const char* name;
    std::function<void()> plant;
    std::string error;
  } cases[] = {
      {"open folder",
       [&] {
         fs::create_directory(folder);
         ::chmod(folder.c_str(), 0755);
       },
       folder.string() + " is not private to its owner (mode 0755, expected 0700)"},
      {"group-writable folder",
       [&] {
         fs::create_directory(folder);
         ::chmod(folder.c_str(), 0770);
       },
       folder.string() + " is not private to its owner (mode 0770, expected 0700)"},
      {"sticky private folder",
       [&] {
         fs::create_directory(folder);
         ::chmod(folder.c_str(), 01700);
       },
       folder.string() + " is not private to its owner (mode 1700, expected 0700)"},
      {"symbolic link to a private folder",
       [&] { fs::create_directory_symlink(elsewhere, folder); },
       folder.string() + " is a symbolic link, not a folder"},
      {"dangling symbolic link", [&] { fs::create_symlink(scratch.path() / "nothing", folder); },
       folder.string() + " is a symbolic link, not a folder"},
      {"plain file", [&] { scratch.write(folder.lexically_relative(scratch.path()), "x"); },
       folder.string() + " is not a folder"},
  };
  for (const auto& c : cases) {
    std::error_code ec;
    // Clearing the path first gives each row an empty spot. remove_all removes a link, not its
    // target, so elsewhere stays intact.
    fs::remove_all(folder, ec);
    c.plant();
    auto got = download_folder();
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.error().text, c.error) << c.name;
  }
  // Nothing was created through the link.
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST(DownloadFolder, RefusesAFolderOfAnotherUser) {
  // Only root can give the folder away, so the test is skipped otherwise. The folder is private,
  // so ownership is its only difference from an accepted one.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
  Scratch scratch;
  const fs::path folder = scratch.temp() / ("kestrova-" + std::to_string(::getuid()));
  fs::create_directory(folder);
  ::chmod(folder.c_str(), 0700);
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  auto got = download_folder();
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().text, folder.string() + " belongs to another user");
}

TEST(DownloadFolder, TemporaryFolderMissing) {
  Scratch scratch;
  ::setenv("TMPDIR", (scratch.path() / "no-such-folder").c_str(), 1);
  auto got = download_folder();
  ASSERT_FALSE(got);
  // Only the presence of some error text is checked.
  EXPECT_FALSE(got.error().text.empty());
}

}  // namespace
}  // namespace kestrova::library
