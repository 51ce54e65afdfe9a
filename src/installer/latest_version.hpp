#pragma once
// The version of the agent skill as published in its repository.
#include <cstddef>
#include <string>
#include <string_view>

#include "http/client.hpp"
#include "util/result.hpp"

namespace kestrova::installer {

// The raw-file address of ".claude-plugin/plugin.json" on the skill repository's branch, built
// from the build settings.
extern const std::string SKILL_MANIFEST_URL;

// At most this much of the published manifest is read; a longer one is cut and then fails to
// parse.
inline constexpr std::size_t kMaxManifestBytes = 1'000'000;

// GETs the manifest at the address and answers its top-level string "version". Fails with
// "Failed to check for updates: ", "Failed to read response: " or "Failed to parse version info: "
// followed by the cause, or with "Version field not found".
Result<std::string> get_latest_version(http::Client& client, std::string_view manifest_url);

}  // namespace kestrova::installer
