#include "server/slots/files.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "util/files.hpp"

namespace kestrova::server {
namespace {

namespace fs = std::filesystem;

class AssetsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kestrova-slots-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    assets_ = root_ / "assets";
    fs::create_directory(assets_);
  }
  void TearDown() override { fs::remove_all(root_); }

  void put(const std::string& name, const std::string& bytes = "x") {
    std::ofstream(assets_ / name, std::ios::binary) << bytes;
  }
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(assets_)) {
      out.insert(entry.path().filename().string());
    }
    return out;
  }

  fs::path root_;
  fs::path assets_;
};

TEST_F(AssetsFolder, ManifestListsRegularImageFilesByStem) {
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
  const std::map<std::string, std::string> expected = {
      {"a", "/slides/assets/a.svg"},
      {"b", "/slides/assets/b.png"},
      {"linked", "/slides/assets/linked.jpg"},
      {"target", "/slides/assets/target.webp"},
      {"team photo", "/slides/assets/team photo.png"},
  };
  EXPECT_EQ(read_image_manifest(assets_), expected);
  EXPECT_TRUE(read_image_manifest(root_ / "no-such-folder").empty());
}

TEST_F(AssetsFolder, RemovesOnlyTheSlotsOtherImages) {
  for (const char* name : {"hero.png", "hero.webp", "hero.jpg", "hero", "hero.txt", "hero.png.tmp",
                           "Hero.png", "hero-2.png", "hero.PNG", "other.gif"}) {
    put(name);
  }
  fs::create_directory(assets_ / "hero.gif");
  put("elsewhere.svg");
  fs::create_symlink("elsewhere.svg", assets_ / "hero.svg");
  remove_other_slot_images(assets_, "hero", "hero.png");
  EXPECT_EQ(names(), (std::set<std::string>{"hero.png", "hero", "hero.txt", "hero.png.tmp",
                                            "Hero.png", "hero-2.png", "hero.PNG", "other.gif",
                                            "hero.gif", "elsewhere.svg"}));
}

TEST_F(AssetsFolder, WritesThroughAUniqueTemporaryFile) {
  put("hero.png", "old");
  const auto first = write_temporary_image(assets_, "hero.png", "new bytes");
  const auto second = write_temporary_image(assets_, "hero.png", "other");
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(first->extension(), ".tmp");
  EXPECT_TRUE(first->filename().string().starts_with("hero.png."));
  EXPECT_EQ(read_image_manifest(assets_).size(), 1u);  // temporary files are never listed

  ASSERT_TRUE(finalize_image(*first, assets_ / "hero.png"));
  EXPECT_EQ(*util::read_file(assets_ / "hero.png"), "new bytes");
  EXPECT_FALSE(fs::exists(*first));

  // A rename that fails removes the temporary file and reports the system's error.
  fs::create_directory(assets_ / "blocked.png");
  put("blocked.png/inside");
  const auto refused = finalize_image(*second, assets_ / "blocked.png");
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().text.find("os error"), std::string::npos);
  EXPECT_FALSE(fs::exists(*second));

  const auto nowhere = write_temporary_image(root_ / "missing", "hero.png", "x");
  ASSERT_FALSE(nowhere);
  EXPECT_NE(nowhere.error().text.find("No such file or directory"), std::string::npos);
}

}  // namespace
}  // namespace kestrova::server
