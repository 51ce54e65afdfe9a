#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "shell/asset_table.hpp"
#include "shell/assets/embedded.hpp"
#include "shell/gtk/asset_scheme.hpp"

namespace kestrova::shell {
namespace {

std::string decoded(const Asset& asset) {
  const auto text = gtk::decode_asset(asset);
  EXPECT_TRUE(text) << asset.path;
  return text ? *text : std::string();
}

// The program carries the interface's production build: its page with the element the interface
// mounts into, and every file that page loads, under the names that build gave them.
TEST(EmbeddedInterface, IsTheBuiltPageWithEverythingItLoads) {
#ifdef KESTROVA_WITHOUT_UI
  GTEST_SKIP() << "configured with KESTROVA_WITHOUT_UI";
#endif
  const AssetTable table = assets::ui_assets();
  const Asset* index = find_asset(table, "/index.html");
  ASSERT_NE(index, nullptr);
  const std::string page = decoded(*index);
  EXPECT_NE(page.find(R"(<div id="root"></div>)"), std::string::npos) << page;
  EXPECT_EQ(page.find("This build has no user interface"), std::string::npos) << page;

  const std::regex reference(R"re((?:src|href)="(/[^"]*)")re");
  int scripts = 0;
  int stylesheets = 0;
  for (std::sregex_iterator it(page.begin(), page.end(), reference), end; it != end; ++it) {
    const std::string path = (*it)[1];
    const Asset* asset = find_asset(table, path);
    ASSERT_NE(asset, nullptr) << "the page loads " << path << ", which is not embedded";
    EXPECT_GT(asset->original_size, 0u) << path;
    if (path.ends_with(".js")) ++scripts;
    if (path.ends_with(".css")) ++stylesheets;
  }
  EXPECT_EQ(scripts, 1) << page;
  EXPECT_EQ(stylesheets, 1) << page;
}

}  // namespace
}  // namespace kestrova::shell
