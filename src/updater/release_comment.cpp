/*
 * Writes and reads the tab-separated trusted comment that ties a signed update file to one version
 * and platform. release_comment builds it for signing, parse_release_comment picks out the version
 * and platform fields, and check_release_comment compares them with what the manifest offered and
 * what the program runs.
 */
#include "updater/release_comment.hpp"

#include "updater/semver.hpp"

namespace kestrova::updater {

namespace {

constexpr std::string_view kVersionField = "version";
constexpr std::string_view kPlatformField = "platform";

}  // namespace

std::string release_comment(std::uint64_t timestamp, std::string_view file_name,
                            std::string_view version, std::string_view platform) {
  // E.g. (5, "k.gz", "1.0.0", "linux-x86_64") gives "timestamp:5", "file:k.gz", "hashed",
  // "version:1.0.0" and "platform:linux-x86_64", joined by tabs.
  return "timestamp:" + std::to_string(timestamp) + "\tfile:" + std::string(file_name) +
         "\thashed\t" + std::string(kVersionField) + ":" + std::string(version) + "\t" +
         std::string(kPlatformField) + ":" + std::string(platform);
}

Result<SignedRelease> parse_release_comment(std::string_view comment) {
  SignedRelease release;
  for (;;) {
    const std::size_t end = comment.find('\t');
    const std::string_view field = comment.substr(0, end);
    const std::size_t colon = field.find(':');
    // Fields without a colon, like "hashed", and names other than version and platform are
    // skipped; the value is everything after the first colon, and empty text yields neither field.
    if (colon != std::string_view::npos) {
      const std::string_view name = field.substr(0, colon);
      std::optional<std::string>* slot = name == kVersionField    ? &release.version
                                         : name == kPlatformField ? &release.platform
                                                                  : nullptr;
      if (slot != nullptr) {
        // A second version or platform is refused rather than letting one overwrite the other.
        if (*slot)
          return fail("the update file's signature names more than one " + std::string(name));
        *slot = std::string(field.substr(colon + 1));
      }
    }
    if (end == std::string_view::npos) return release;
    comment.remove_prefix(end + 1);
  }
}

Result<> check_release_comment(std::string_view comment, const ExpectedRelease& expected) {
  auto release = parse_release_comment(comment);
  if (!release) return release.error();
  if (!release->version) return fail("the update file's signature names no version");
  const std::string& version = *release->version;
  auto signed_version = parse_version(version);
  if (!signed_version)
    return fail("the update file is signed for version " + version +
                ", which is not a semantic version");
  auto running = parse_version(expected.running_version);
  if (!running)
    return fail("the running version is not a semantic version: " +
                std::string(expected.running_version));
  // Strictly newer: with the running version 1.0.0, a file signed for 1.0.0 or 0.9.0 is refused,
  // so an older signed file is never accepted.
  if (compare(*signed_version, *running) <= 0)
    return fail("the update file is signed for version " + version +
                ", which is not newer than the running version " +
                std::string(expected.running_version));
  // Compared as text, so "1.0.0+b" and "1.0.0" differ here although compare ranks them equal.
  if (version != expected.version)
    return fail("the update file is signed for version " + version +
                ", not for the offered version " + std::string(expected.version));
  if (!release->platform) return fail("the update file's signature names no platform");
  if (*release->platform != expected.platform)
    return fail("the update file is signed for " + *release->platform + ", not for " +
                std::string(expected.platform));
  return {};
}

}  // namespace kestrova::updater
