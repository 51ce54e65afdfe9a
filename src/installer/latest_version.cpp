/*
 * Fetches the skill's published manifest over HTTP and extracts its version string, turning each
 * failing step into an error text with its own prefix.
 */
#include "installer/latest_version.hpp"

#include "config/settings.hpp"
#include "util/json.hpp"
#include "util/utf8.hpp"

namespace kestrova::installer {

// Joined at static initialisation from the build settings: host, owner, name and branch, separated
// by slashes.
const std::string SKILL_MANIFEST_URL =
    "https://" + std::string(config::skill_raw_host) + "/" + std::string(config::skill_owner) +
    "/" + std::string(config::skill_name) + "/" + std::string(config::skill_branch) +
    "/.claude-plugin/plugin.json";

Result<std::string> get_latest_version(http::Client& client, std::string_view manifest_url) {
  auto response = client.get(manifest_url, kMaxManifestBytes);
  if (!response) return fail("Failed to check for updates: " + response.error().text);
  if (!response->body) return fail("Failed to read response: " + response->body.error().text);
  const std::string& text = *response->body;
  // The body is checked as UTF-8 before parsing, so invalid bytes give a read error rather than a
  // parse error.
  if (!util::is_valid_utf8(text))
    return fail("Failed to read response: stream did not contain valid UTF-8");

  auto manifest = util::parse_json(text);
  if (!manifest) return fail("Failed to parse version info: " + manifest.error().text);
  // A manifest that parses but is not an object, or whose version is missing or not a string,
  // falls through to the not-found failure.
  if (const boost::json::object* object = manifest->if_object()) {
    if (const boost::json::value* version = object->if_contains("version");
        version != nullptr && version->is_string())
      return std::string(version->get_string());
  }
  return fail("Version field not found");
}

}  // namespace kestrova::installer
