#pragma once
// The trusted comment of an update file's signature. The release helper writes it and the global
// signature covers it, so it says for which release the file was signed:
//   timestamp:1767225600<TAB>file:kestrova.gz<TAB>hashed<TAB>version:1.0.0<TAB>platform:linux-x86_64
// Fields are separated by tabs; each is "name:value" or a bare word.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace kestrova::updater {

struct SignedRelease {
  std::optional<std::string> version;
  std::optional<std::string> platform;
};

// The comment for a file (its name without folders) of a release. The name must hold no tab or
// line break.
std::string release_comment(std::uint64_t timestamp, std::string_view file_name,
                            std::string_view version, std::string_view platform);

// The version and platform a comment names; naming either twice is an error.
Result<SignedRelease> parse_release_comment(std::string_view comment);

struct ExpectedRelease {
  std::string_view version;          // what the manifest offered
  std::string_view running_version;  // the program's own version
  std::string_view platform;         // the program's platform
};

// Refuses, saying why, a comment that names no version, a version not strictly greater than the
// running one or other than the offered one, or another platform.
Result<> check_release_comment(std::string_view comment, const ExpectedRelease& expected);

}  // namespace kestrova::updater
