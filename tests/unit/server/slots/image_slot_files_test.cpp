/*
 * Tests the file work behind image slots in a deck's assets folder. open_assets_folder opens or
 * creates that folder as an AssetsFolder handle. write_temporary_image and finalize_image write an
 * image under a unique temporary name and then rename it into place. remove_other_slot_images
 * clears a slot's other images, and read_image_manifest lists images by stem. Each test gets a
 * fresh deck folder with an empty assets folder, and the handle stays bound to the folder it
 * opened even if that path is later swapped.
 */
#include "server/slots/files.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "util/files.hpp"

namespace kestrova::server {
namespace {

namespace fs = std::filesystem;

// A deck folder with an "assets" folder in it.
class ImageSlotFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so the string is
    // passed through data() and read back afterwards.
    std::string pattern = (fs::temp_directory_path() / "kestrova-slots-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    assets_ = root_ / "assets";
    fs::create_directory(assets_);
  }
  void TearDown() override { fs::remove_all(root_); }

  void put(const std::string& name, const std::string& bytes = "x") {
    // The temporary stream is written and closed within this one statement, so the file is
    // complete before the test continues.
    std::ofstream(assets_ / name, std::ios::binary) << bytes;
  }
  static std::set<std::string> names(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
      out.insert(entry.path().filename().string());
    }
    return out;
  }
  std::set<std::string> names() const { return names(assets_); }
  AssetsFolder open() {
    auto folder = open_assets_folder(root_);
    EXPECT_TRUE(folder) << folder.error().text;
    // If opening failed, the test is already marked failed, and a default AssetsFolder lets the
    // caller carry on.
    return folder ? std::move(*folder) : AssetsFolder();
  }

  fs::path root_;
  fs::path assets_;
};

TEST_F(ImageSlotFiles, ManifestListsRegularImageFilesByStem) {
  put("b.png");
  put("a.svg");
  fs::create_directory(assets_ / "c.png");
  put("logo.PNG");
  put("team photo.png");
  put("hero.png.tmp");
  put("notes.txt");
  put("noextension");
  put(".png");
  put("bad\xFFstem.gif");
  put("target.webp");
  fs::create_symlink("target.webp", assets_ / "linked.jpg");
  fs::create_symlink("missing.png", assets_ / "broken.png");
  // Only regular files, and links to them, with a lower-case image extension are listed, keyed by
  // the name before the extension. These are left out: the folder c.png, logo.PNG, the .tmp file,
  // notes.txt, a name with no extension, a name that is only an extension, a name with a non-UTF-8
  // byte, and the dangling link.
  const std::map<std::string, std::string> expected = {
      {"a", "/slides/assets/a.svg"},
      {"b", "/slides/assets/b.png"},
      {"linked", "/slides/assets/linked.jpg"},
      {"target", "/slides/assets/target.webp"},
      {"team photo", "/slides/assets/team photo.png"},
  };
  EXPECT_EQ(read_image_manifest(root_), expected);
  // A missing deck folder gives an empty manifest rather than an error.
  EXPECT_TRUE(read_image_manifest(root_ / "no-such-folder").empty());
}

TEST_F(ImageSlotFiles, RemovesOnlyTheSlotsOtherImages) {
  for (const char* name : {"hero.png", "hero.webp", "hero.jpg", "hero", "hero.txt", "hero.png.tmp",
                           "Hero.png", "hero-2.png", "hero.PNG", "other.gif"}) {
    put(name);
  }
  fs::create_directory(assets_ / "hero.gif");
  put("elsewhere.svg");
  fs::create_symlink("elsewhere.svg", assets_ / "hero.svg");
  // Only entries named exactly hero plus a lower-case image extension are removed, apart from the
  // kept hero.png. The link hero.svg is removed, but its target elsewhere.svg survives, as do the
  // folder hero.gif and every other name.
  remove_other_slot_images(open(), "hero", "hero.png");
  EXPECT_EQ(names(), (std::set<std::string>{"hero.png", "hero", "hero.txt", "hero.png.tmp",
                                            "Hero.png", "hero-2.png", "hero.PNG", "other.gif",
                                            "hero.gif", "elsewhere.svg"}));
}

TEST_F(ImageSlotFiles, WritesThroughAUniqueTemporaryFile) {
  put("hero.png", "old");
  const AssetsFolder folder = open();
  const auto first = write_temporary_image(folder, "hero.png", "new bytes");
  const auto second = write_temporary_image(folder, "hero.png", "other");
  ASSERT_TRUE(first && second);
  // Two writes for the same slot get different temporary names, so they never share a file.
  EXPECT_NE(*first, *second);
  EXPECT_TRUE(first->ends_with(".tmp"));
  EXPECT_TRUE(first->starts_with("hero.png."));
  EXPECT_EQ(read_image_manifest(root_).size(), 1u);  // temporary files are never listed

  // finalize_image renames the temporary file over hero.png, replacing the old bytes.
  ASSERT_TRUE(finalize_image(folder, *first, "hero.png"));
  EXPECT_EQ(*util::read_file(assets_ / "hero.png"), "new bytes");
  EXPECT_FALSE(fs::exists(assets_ / *first));

  // A rename that fails removes the temporary file and reports the system's error.
  fs::create_directory(assets_ / "blocked.png");
  put("blocked.png/inside");
  const auto refused = finalize_image(folder, *second, "blocked.png");
  ASSERT_FALSE(refused);
  // blocked.png is a non-empty folder, so the rename over it fails with the system's error text.
  EXPECT_NE(refused.error().text.find("os error"), std::string::npos);
  EXPECT_FALSE(fs::exists(assets_ / *second));

  // A folder removed while open takes no new files.
  const auto gone = open_assets_folder(root_ / "gone");
  ASSERT_TRUE(gone);
  fs::remove_all(root_ / "gone");
  // The handle outlives the folder it names, and writing through it then fails instead of
  // recreating that folder.
  const auto nowhere = write_temporary_image(*gone, "hero.png", "x");
  ASSERT_FALSE(nowhere);
  EXPECT_NE(nowhere.error().text.find("No such file or directory"), std::string::npos);
}

TEST_F(ImageSlotFiles, OpensOnlyARealFolderInsideTheDeckFolder) {
  // outside sits next to the deck folder, not inside it, so any write that escapes through a link
  // would show up there.
  const fs::path outside = root_.string() + "-outside";
  fs::create_directories(outside);
  fs::create_directories(root_ / "images");
  const std::string link = "assets is a symbolic link";
  const struct {
    std::string what;
    std::function<void()> arrange;
    std::string error;  // empty: opened
  } cases[] = {
      {"existing folder", [&] { fs::create_directory(assets_); }, ""},
      {"missing", [] {}, ""},
      {"link outside", [&] { fs::create_directory_symlink(outside, assets_); }, link},
      {"link inside", [&] { fs::create_directory_symlink("images", assets_); }, link},
      {"link to the deck folder", [&] { fs::create_directory_symlink(".", assets_); }, link},
      {"dangling link", [&] { fs::create_symlink(root_ / "none", assets_); }, link},
      {"file", [&] { std::ofstream(assets_) << "x"; }, "Not a directory (os error 20)"},
  };
  for (const auto& c : cases) {
    // Each case starts with no assets entry, so arrange builds only the situation being tested.
    fs::remove_all(assets_);
    c.arrange();
    const auto opened = open_assets_folder(root_);
    if (c.error.empty()) {
      EXPECT_TRUE(opened) << c.what << ": " << opened.error().text;
      // A missing folder is created. An opened folder is a real directory, since symlink_status
      // looks at the entry itself, not at a link target.
      EXPECT_TRUE(fs::is_directory(fs::symlink_status(assets_))) << c.what;
    } else {
      ASSERT_FALSE(opened) << c.what;
      EXPECT_EQ(opened.error().text, c.error) << c.what;
    }
  }
  // A refused link must touch nothing through it: the link targets stay empty and the dangling
  // target is never created.
  EXPECT_TRUE(fs::is_empty(outside));
  EXPECT_TRUE(fs::is_empty(root_ / "images"));
  EXPECT_FALSE(fs::exists(root_ / "none"));
  // A deck folder that went missing is made again, with the assets folder.
  EXPECT_TRUE(open_assets_folder(root_ / "new" / "deck"));
  EXPECT_TRUE(fs::is_directory(root_ / "new" / "deck" / "assets"));
  fs::remove_all(outside);
}

// Once open, the folder is the one worked in, even when its name is swapped for a link.
TEST_F(ImageSlotFiles, StaysInTheOpenedFolderWhenItsNameIsSwapped) {
  put("hero.jpg", "old");
  const AssetsFolder folder = open();
  const fs::path outside = root_.string() + "-outside";
  fs::create_directories(outside);
  std::ofstream(outside / "hero.jpg") << "someone else's";
  // After the handle is opened, the real folder is moved away and a link to outside takes its
  // name.
  fs::rename(assets_, root_ / "moved");
  fs::create_directory_symlink(outside, assets_);

  const auto temporary = write_temporary_image(folder, "hero.png", "new");
  ASSERT_TRUE(temporary);
  ASSERT_TRUE(finalize_image(folder, *temporary, "hero.png"));
  remove_other_slot_images(folder, "hero", "hero.png");
  // The write, rename and removal all happened in the moved folder, where hero.jpg was removed.
  // The same-named file outside was left alone.
  EXPECT_EQ(names(root_ / "moved"), std::set<std::string>{"hero.png"});
  EXPECT_EQ(*util::read_file(root_ / "moved" / "hero.png"), "new");
  EXPECT_EQ(names(outside), std::set<std::string>{"hero.jpg"});
  EXPECT_EQ(*util::read_file(outside / "hero.jpg"), "someone else's");
  fs::remove_all(outside);
}

}  // namespace
}  // namespace kestrova::server
