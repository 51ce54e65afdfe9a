/*
 * These tests feed parse_manifest JSON built by the helpers below: a version, notes, a pub_date
 * and a "platforms" map. From that map only the entry for kPlatform (linux-x86_64 in the messages)
 * is read, and its Base64 signature is returned decoded. A manifest written by manifest_json must
 * read back the same. Each broken manifest must give its own error text.
 */
#include <gtest/gtest.h>

#include "updater/manifest.hpp"
#include "updater/minisign.hpp"

namespace kestrova::updater {
namespace {

// Text shaped like a signature file. Here it is only Base64-encoded and decoded again, never
// verified.
const std::string kSignature = "untrusted comment: x\nAAAA\ntrusted comment: y\nBBBB\n";

// platform_entry is spliced raw into the "platforms" object, so callers join several entries with
// commas themselves.
std::string manifest(const std::string& platform_entry, const std::string& version = "1.0.0") {
  return R"({"version": ")" + version +
         R"(", "notes": "Fixes", "pub_date": "2026-03-01T09:30:00Z", "platforms": {)" +
         platform_entry + "}}";
}

// entry wraps the given fields as the linux-x86_64 entry.
std::string entry(const std::string& fields) {
  return R"("linux-x86_64": {)" + fields + "}";
}

TEST(Manifest, ReadsThePlatformsRelease) {
  const std::string text = manifest(
      entry(R"("url": "https://h/k.gz", "signature": ")" + encode_base64(kSignature) + R"(")") +
      R"(, "darwin-x86_64": {"url": "https://h/other", "signature": "x"})");
  const auto release = parse_manifest(text, kPlatform);
  ASSERT_TRUE(release) << release.error().text;
  EXPECT_EQ(release->version, "1.0.0");
  EXPECT_EQ(release->url, "https://h/k.gz");
  // The manifest holds the signature Base64-encoded; the release holds the decoded text.
  EXPECT_EQ(release->signature, kSignature);
  EXPECT_EQ(release->notes, "Fixes");
  EXPECT_EQ(release->pub_date, "2026-03-01T09:30:00Z");

  // What the release helper writes reads back the same.
  const auto again = parse_manifest(manifest_json(*release, kPlatform), kPlatform);
  ASSERT_TRUE(again) << again.error().text;
  EXPECT_EQ(again->signature, kSignature);
  EXPECT_EQ(again->url, release->url);
  EXPECT_EQ(again->version, release->version);
  EXPECT_EQ(again->notes, release->notes);
}

TEST(Manifest, RefusesManifestsWithoutAUsableRelease) {
  const std::string sig = encode_base64(kSignature);
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"not json", "the manifest is not valid JSON: "},
      {"[1]", "the manifest is not a JSON object"},
      {R"({"platforms": {}})", "the manifest has no text `version`"},
      {manifest(entry(R"("url": "https://h", "signature": ")" + sig + R"(")"), "1.0"),
       "the manifest's version is not a semantic version: 1.0"},
      {manifest(R"("darwin-x86_64": {"url": "https://h", "signature": "x"})"),
       "the manifest names no update for linux-x86_64"},
      {manifest(entry(R"("signature": ")" + sig + R"(")")),
       "the manifest has no text `url` for linux-x86_64"},
      {manifest(entry(R"("url": "https://h")")),
       "the manifest has no text `signature` for linux-x86_64"},
      {manifest(entry(R"("url": "https://h", "signature": "%%")")),
       "the manifest's signature for linux-x86_64 is not Base64 text"},
      {R"({"version": "1.0.0", "version": "2.0.0"})", "duplicate key"},
  };
  // Matching is done with find, so the expected text need only appear inside the error. For "not
  // json" the parser's own message follows it.
  for (const auto& c : cases) {
    const auto release = parse_manifest(c.text, kPlatform);
    ASSERT_FALSE(release) << c.text;
    // The last row shows the reader refuses duplicate keys rather than keeping one of them.
    EXPECT_NE(release.error().text.find(c.error), std::string::npos) << release.error().text;
  }
}

}  // namespace
}  // namespace kestrova::updater
