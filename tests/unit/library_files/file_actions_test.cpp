// delete_file with the recent list, and the onboarding flag.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "library/file_actions.hpp"
#include "library/recent.hpp"
#include "scratch.hpp"
#include "util/data_dir.hpp"

namespace kestrova::library {
namespace {

namespace fs = std::filesystem;
using testing::Scratch;

// Reads the recent list back as bare paths. A read failure is recorded as a test failure and
// yields an empty vector, so callers still get a comparable value.
std::vector<std::string> recent_paths() {
  auto list = get_recent_files();
  EXPECT_TRUE(list) << list.error().text;
  std::vector<std::string> paths;
  if (list)
    for (const RecentFile& f : *list) paths.push_back(f.path);
  return paths;
}

bool listed(const std::string& path) {
  const auto paths = recent_paths();
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

// Only the final path component is judged, and a trailing "/" still counts deck.html. The part
// after the last dot must be exactly "html" or "htm" in lower case. A name whose only dot is its
// first character has no extension.
TEST(DeckExtension, Table) {
  const struct {
    const char* path;
    bool ok;
  } cases[] = {
      {"/a/deck.html", true},
      {"/a/deck.htm", true},
      {"deck.html", true},
      {"/a/deck.tar.html", true},
      {"/a/.b.html", true},
      {"/a/deck.html/", true},  // the final component, as a path names it
      {"/a/deck.HTML", false},
      {"/a/deck.Htm", false},
      {"/a/.html", false},  // starts with its only dot: no extension
      {"/a/deck", false},
      {"/a/deck.html.bak", false},
      {"/a.html/deck", false},
      {"/a/deck.", false},
      {"", false},
      {"/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(has_deck_extension(c.path), c.ok) << c.path;
}

// Each test gets a fresh scratch home. at() only builds a path inside it and creates nothing, so
// it also serves for files that must not exist.
class DeleteFileTest : public ::testing::Test {
 protected:
  std::string at(const char* name) const { return (scratch_.path() / name).string(); }
  // ASSERT here ends only this helper, not the test; it checks the entry landed so later listed()
  // checks start from a known state.
  void remember(const std::string& path) {
    ASSERT_TRUE(add_recent_file(path, 3));
    ASSERT_TRUE(listed(path));
  }
  Scratch scratch_;
};

// Both files are listed before deletion, so the exact-vector check shows delete_file drops only
// its own entry and keeps the other.
TEST_F(DeleteFileTest, DeletesTheFileAndDropsItFromTheList) {
  const std::string deck = scratch_.write("deck.html", testing::kTwoSlideDeck);
  const std::string other = scratch_.write("other.htm", testing::kTwoSlideDeck);
  remember(other);
  remember(deck);
  ASSERT_TRUE(delete_file(deck));
  EXPECT_FALSE(fs::exists(deck));
  EXPECT_EQ(recent_paths(), std::vector<std::string>{other});
  ASSERT_TRUE(delete_file(other));
  EXPECT_FALSE(fs::exists(other));
  EXPECT_TRUE(recent_paths().empty());
}

// A missing file still counts as deleted and its recent entry is dropped, so entries for vanished
// files can be cleared through this call.
TEST_F(DeleteFileTest, MissingFileSucceedsAndLeavesTheList) {
  const std::string gone = at("gone.html");
  remember(gone);
  ASSERT_TRUE(delete_file(gone));
  EXPECT_FALSE(listed(gone));
  // Not in the list, and no list change: still a success.
  ASSERT_TRUE(delete_file(at("never.html")));
}

// The extension check comes before any file or list change. Each refused name keeps both its file
// and its entry, and all four give the same error text.
TEST_F(DeleteFileTest, RefusedExtensionTouchesNothing) {
  for (const char* name : {"deck.HTML", "deck.txt", ".html", "deck"}) {
    const std::string path = scratch_.write(name, testing::kTwoSlideDeck);
    remember(path);
    auto deleted = delete_file(path);
    ASSERT_FALSE(deleted) << name;
    EXPECT_EQ(deleted.error().text, "Can only delete HTML presentation files");
    EXPECT_TRUE(fs::exists(path)) << name;
    EXPECT_TRUE(listed(path)) << name;
  }
}

// A directory passes the extension check but its removal fails. Because the entry stays, the list
// entry is dropped only once the file itself is gone.
TEST_F(DeleteFileTest, FolderNamedLikeADeckStays) {
  const std::string folder = at("folder.html");
  fs::create_directories(folder);  // empty: a remove() would take it
  remember(folder);
  auto deleted = delete_file(folder);
  ASSERT_FALSE(deleted);
  EXPECT_EQ(deleted.error().text, "Failed to delete file: Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(listed(folder));  // the list is left untouched
}

// Only the link is removed. Its target, whose own name has no deck extension, is not followed.
TEST_F(DeleteFileTest, SymbolicLinkGoesTheTargetStays) {
  const std::string target = scratch_.write("target.txt", testing::kTwoSlideDeck);
  const std::string link = at("link.html");
  fs::create_symlink(target, link);
  ASSERT_TRUE(delete_file(link));
  EXPECT_FALSE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_TRUE(fs::exists(target));
}

// Scratch points HOME into its folder, so util::data_dir() resolves under
// scratch.home()/.kestrova. The flag is an empty regular file, and setting it again succeeds.
TEST(Onboarding, SetOnceAndForEver) {
  Scratch scratch;
  EXPECT_FALSE(onboarding_complete(util::data_dir()));
  ASSERT_TRUE(set_onboarding_complete(util::data_dir()));
  const fs::path flag = scratch.home() / ".kestrova" / "onboarding.done";
  EXPECT_TRUE(fs::is_regular_file(flag));
  EXPECT_EQ(fs::file_size(flag), 0u);
  EXPECT_TRUE(onboarding_complete(util::data_dir()));
  ASSERT_TRUE(set_onboarding_complete(util::data_dir()));  // again: still fine
  EXPECT_TRUE(onboarding_complete(util::data_dir()));
  // Only the flag is left in the folder: it was written through a temporary file and renamed.
  EXPECT_EQ(std::distance(fs::directory_iterator(flag.parent_path()), fs::directory_iterator()), 1);
}

// Both functions take the data folder as a Result, so a failed lookup is passed straight in. The
// check answers false, and the setter returns the lookup's own error text.
TEST(Onboarding, NoHomeDirectory) {
  const Result<fs::path> none = fail("Could not determine home directory");
  EXPECT_FALSE(onboarding_complete(none));
  auto set = set_onboarding_complete(none);
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().text, "Could not determine home directory");
}

// Scratch restores HOME when it is destroyed, so changing it here does not leak into later tests.
// A failed setter leaves no flag, so the check stays false.
TEST(Onboarding, DataFolderCannotBeMade) {
  Scratch scratch;
  // HOME is a plain file: the data folder cannot be created inside it.
  const std::string file = scratch.write("home-file", "x");
  ::setenv("HOME", file.c_str(), 1);
  auto set = set_onboarding_complete(util::data_dir());
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().text, "Failed to create directory: Not a directory (os error 20)");
  EXPECT_FALSE(onboarding_complete(util::data_dir()));
}

// A failed rename surfaces with the "Failed to write" prefix, not a rename-specific one.
TEST(Onboarding, FlagCannotBeWritten) {
  Scratch scratch;
  // A folder in the flag's place: the rename over it fails.
  fs::create_directories(scratch.home() / ".kestrova" / "onboarding.done" / "inside");
  auto set = set_onboarding_complete(util::data_dir());
  ASSERT_FALSE(set);
  EXPECT_EQ(set.error().text, "Failed to write: Is a directory (os error 21)");
}

}  // namespace
}  // namespace kestrova::library
