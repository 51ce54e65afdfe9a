/*
 * Unit tests for how the shell maps request paths onto an asset table, picks content types by
 * extension and decodes stored assets, run against the embedded test pages and small hand-made
 * tables.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/asset_table.hpp"
#include "shell/gtk/asset_scheme.hpp"
#include "shell/test_pages.hpp"
#include "util/files.hpp"

namespace kestrova::shell {
namespace {

// The cases show the order of tries: the exact path, then path + ".html", then path +
// "/index.html", and otherwise "/index.html", so any path with no asset still gets the page; a
// missing leading slash still finds the asset, and the "/.." case ends at the page.
TEST(ResolveAsset, EveryPathWithoutAnAssetGetsThePage) {
  const AssetTable pages = testing::test_pages();
  const struct {
    const char* request;
    const char* served;
  } cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/present", "/index.html"},  // the router's route after a reload
      {"/assets/app.js", "/assets/app.js"},
      {"/assets/missing-1a2b.js", "/index.html"},
      {"/assets/", "/index.html"},
      {"/guide", "/guide.html"},      // path + ".html"
      {"/docs", "/docs/index.html"},  // path + "/index.html"
      {"/docs/", "/index.html"},      // "docs//index.html" names nothing
      {"/GUIDE", "/index.html"},      // exact, case-sensitive
      {"/../index.html", "/index.html"},
      {"assets/app.js", "/assets/app.js"},
  };
  for (const auto& c : cases) {
    const Asset* asset = resolve_asset(pages, c.request);
    // ASSERT stops the test at the first unresolved request, since the next line dereferences
    // asset.
    ASSERT_NE(asset, nullptr) << c.request;
    EXPECT_EQ(asset->path, c.served) << c.request;
  }
}

TEST(ResolveAsset, NoPageInTheTableGivesNothing) {
  static const unsigned char bytes[] = {'x'};
  // A table with one asset and no "/index.html": paths that need the fallback get null, while an
  // exact hit still resolves.
  const Asset only[] = {{"/assets/app.js", bytes, 1, 1, false}};
  EXPECT_EQ(resolve_asset(only, "/"), nullptr);
  EXPECT_EQ(resolve_asset(only, "/present"), nullptr);
  EXPECT_NE(resolve_asset(only, "/assets/app.js"), nullptr);
}

TEST(ContentType, ByExtension) {
  const struct {
    const char* path;
    const char* type;
  } cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-AgA8bZtg.js", "text/javascript"},
      {"/assets/style-C8HW2hhf.css", "text/css"},
      {"/fonts/manrope-latin.woff2", "font/woff2"},
      {"/favicon.svg", "image/svg+xml"},
      {"/a.b/file", "application/octet-stream"},
      {"/noextension", "application/octet-stream"},
      {"/index.HTML", "application/octet-stream"},
  };
  // The extension comes only from the last path segment ("/a.b/file" has none) and matches
  // case-sensitively (".HTML" is unknown).
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

// The generator's output decodes to exactly the files it was given.
TEST(DecodeAsset, RoundTripsEveryEmbeddedFile) {
  const AssetTable pages = testing::test_pages();
  // At least five pages, so the loop below cannot pass by checking nothing.
  ASSERT_GE(pages.size(), 5u);
  for (const Asset& asset : pages) {
    // substr(1) drops the leading '/': joining an absolute path with filesystem's / would replace
    // the base folder instead of going under it.
    const auto file = util::read_file(std::filesystem::path(KESTROVA_TEST_PAGES) /
                                      std::string(asset.path.substr(1)));
    ASSERT_TRUE(file) << asset.path;
    const auto decoded = gtk::decode_asset(asset);
    ASSERT_TRUE(decoded) << asset.path;
    EXPECT_EQ(*decoded, *file) << asset.path;
    // original_size must equal the source file's length, besides the decoded bytes matching it.
    EXPECT_EQ(asset.original_size, file->size());
  }
  // Text pages shrink, so they are stored compressed.
  EXPECT_TRUE(find_asset(pages, "/index.html")->brotli);
}

TEST(DecodeAsset, CorruptBytesAreAnError) {
  static const unsigned char junk[] = {0xff, 0x00, 0x13, 0x37};
  // Marked as brotli with an original size of 100, these four bytes must fail to decode, and the
  // error text names the asset's path.
  const Asset broken{"/index.html", junk, sizeof junk, 100, true};
  const auto decoded = gtk::decode_asset(broken);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error().text, "Failed to decompress /index.html");
}

}  // namespace
}  // namespace kestrova::shell
