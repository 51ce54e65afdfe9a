/*
 * Tests the signed release comment that ties an update file to a release. release_comment builds
 * tab-separated fields and sign_file embeds them in a signature. parse_release_comment reads the
 * version and platform back out, and check_release_comment compares them with the offered version,
 * the running version and this platform. The round trip shows the added fields leave the signature
 * verifiable, the parsing cases show that only a whole field counts and a repeated one is refused,
 * and the checking cases pin the exact error text of each refusal.
 */
#include "updater/release_comment.hpp"

#include <gtest/gtest.h>

#include "updater/manifest.hpp"
#include "updater/minisign.hpp"
#include "updater/release_signing.hpp"

namespace kestrova::updater {
namespace {

TEST(ReleaseComment, TheSignedCommentNamesTheReleaseAndStillVerifies) {
  const KeyFiles files = generate_unencrypted_key_pair();
  const SecretKey secret = parse_secret_key(files.secret_file, "").value();
  // The fields come out in a fixed order: timestamp, file, the bare word hashed, version, then
  // platform. The expected text shows that kPlatform reads linux-x86_64 here.
  const std::string comment = release_comment(1767225600, "kestrova.gz", "1.2.3", kPlatform);
  EXPECT_EQ(comment,
            "timestamp:1767225600\tfile:kestrova.gz\thashed\tversion:1.2.3\tplatform:linux-x86_64");

  // Signing with this comment and parsing the result must both succeed. verify then shows the
  // public key still accepts the same bytes.
  const auto signature = parse_signature(sign_file(secret, "update bytes", comment));
  ASSERT_TRUE(signature) << signature.error().text;
  EXPECT_TRUE(verify(parse_public_key(files.public_file).value(), *signature, "update bytes"));
  // The comment parsed here is the trusted_comment read back out of the signature, not the local
  // string.
  const auto release = parse_release_comment(signature->trusted_comment);
  ASSERT_TRUE(release) << release.error().text;
  EXPECT_EQ(release->version, "1.2.3");
  EXPECT_EQ(release->platform, "linux-x86_64");
}

TEST(ReleaseComment, OnlyWholeFieldsNameTheVersionAndAFieldNamedTwiceIsRefused) {
  const struct {
    const char* comment;
    std::optional<std::string> version;
    std::optional<std::string> platform;
  } read[] = {
      {"timestamp:1\tfile:kestrova.gz\thashed", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"version:2.0.0", "2.0.0", std::nullopt},
      {"file:version:9.9.9.gz\tplatform:linux-x86_64", std::nullopt, "linux-x86_64"},
      {"hashed\tversion:\tplatform:linux-x86_64", "", "linux-x86_64"},
  };
  // A field that is absent gives nullopt rather than an error. A file name containing version:
  // does not count as a version, and an empty version: field gives an empty string, not nullopt.
  for (const auto& c : read) {
    SCOPED_TRACE(c.comment);
    const auto release = parse_release_comment(c.comment);
    ASSERT_TRUE(release) << release.error().text;
    EXPECT_EQ(release->version, c.version);
    EXPECT_EQ(release->platform, c.platform);
  }
  // A repeat is refused even with another field between the copies, and even when both copies hold
  // the same value, as the platform case shows.
  EXPECT_EQ(parse_release_comment("version:1.0.0\tfile:a\tversion:9.9.9").error().text,
            "the update file's signature names more than one version");
  EXPECT_EQ(parse_release_comment("platform:a\tplatform:a").error().text,
            "the update file's signature names more than one platform");
}

TEST(ReleaseComment, TheSignedVersionIsTheOfferedOneAndNewerInSemanticVersionOrder) {
  const auto comment = [](std::string version) {
    return "timestamp:1\tfile:u.gz\thashed\tversion:" + version + "\tplatform:linux-x86_64";
  };
  const struct {
    std::string comment;
    const char* offered;
    const char* error;  // empty: accepted
  } cases[] = {
      {comment("1.0.0"), "1.0.0", ""},
      {comment("0.10.0"), "0.10.0", ""},  // numbers, not text
      {comment("0.9.4-rc.1"), "0.9.4-rc.1", ""},
      {comment("0.9.3+build.7"), "0.9.3+build.7",
       "the update file is signed for version 0.9.3+build.7, which is not newer than the running "
       "version 0.9.3"},
      {comment("0.9.3-rc.2"), "0.9.3-rc.2",
       "the update file is signed for version 0.9.3-rc.2, which is not newer than the running "
       "version 0.9.3"},
      {comment("1.0.0-rc.1"), "1.0.0",
       "the update file is signed for version 1.0.0-rc.1, not for the offered version 1.0.0"},
      {comment("v1.0.0"), "1.0.0",
       "the update file is signed for version v1.0.0, which is not a semantic version"},
      {"version:1.0.0", "1.0.0", "the update file's signature names no platform"},
      {"version:1.0.0\tplatform:linux-x86_64 ", "1.0.0",
       "the update file is signed for linux-x86_64 , not for linux-x86_64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.comment);
    // Each comment is checked against the offered version, running version 0.9.3 and this
    // platform; an accepted result maps to an empty string so one comparison covers both outcomes.
    // For example, build metadata makes 0.9.3+build.7 rank equal to 0.9.3, so it is not newer. A
    // trailing space makes the platform field differ from linux-x86_64.
    const auto checked = check_release_comment(c.comment, {c.offered, "0.9.3", kPlatform});
    EXPECT_EQ(checked ? std::string() : checked.error().text, c.error);
  }
}

}  // namespace
}  // namespace kestrova::updater
