// Keeping a damaged file beside itself: a link is followed to the file it leads to, and what was
// kept once, under a link or as the same bytes, is not kept again.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/scratch_env.hpp"
#include "util/files.hpp"

namespace kestrova::util {
namespace {

namespace fs = std::filesystem;

TEST(KeepDamagedFile, FollowsALinkAndKeepsOnce) {
  test::ScratchFolder folder("kestrova-keep");
  const fs::path target = test::write_file(folder.path() / "elsewhere" / "real.json", "[{");
  const fs::path file = folder.path() / "recent.json";
  fs::create_symlink(target, file);

  auto kept = keep_damaged_file(file);
  ASSERT_TRUE(kept) << kept.error().text;
  EXPECT_EQ(kept->parent_path(), folder.path());
  EXPECT_TRUE(kept->filename().string().starts_with("recent.json.damaged-"));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(*kept)));
  EXPECT_EQ(test::read_regular_file(*kept), "[{");
  EXPECT_EQ(keep_damaged_file(file).value(), *kept);

  // The same bytes in a new file (written again after a replacement) are kept already.
  fs::remove(file);
  test::write_file(file, "[{");
  EXPECT_EQ(keep_damaged_file(file).value(), *kept);
  // Other bytes are kept anew, beside the first.
  test::write_file(file, "[{\"path\"");
  auto second = keep_damaged_file(file);
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *kept);
  EXPECT_EQ(test::read_regular_file(*kept), "[{");
  EXPECT_EQ(test::read_regular_file(*second), "[{\"path\"");

  EXPECT_FALSE(keep_damaged_file(folder.path() / "missing.json"));
}

}  // namespace
}  // namespace kestrova::util
