/*
 * Looks up where the agent skill is installed under a home directory: the Claude Code plugin
 * registry and three skills folders. Each reader turns a missing, unreadable or malformed file
 * into an empty result rather than an error, so a missing home directory is the only failure of
 * get_skill_status. Versions come from a plugin.json under some folder, either the skill folder
 * itself or the registry entry's installPath. to_json_value then flattens the two findings into
 * one nested object.
 */
#include "installer/skill_status.hpp"

#include <array>
#include <string_view>

#include <boost/json/object.hpp>

#include "util/data_dir.hpp"
#include "util/files.hpp"
#include "util/json.hpp"

namespace kestrova::installer {

namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

// The skills folders, in the order they are looked at.
constexpr std::array<std::string_view, 3> kSkillFolders = {
    ".gemini/skills/kestrova",
    ".codex/skills/kestrova",
    ".agents/skills/kestrova",
};

// Any read or parse failure collapses to none, and its cause is dropped.
std::optional<json::value> read_json(const fs::path& path) {
  auto text = util::read_text_file(path);
  if (!text) return std::nullopt;
  auto parsed = util::parse_json(*text);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

std::optional<std::string> string_member(const json::object& object, std::string_view key) {
  const json::value* found = object.if_contains(key);
  if (found == nullptr || !found->is_string()) return std::nullopt;
  return std::string(found->get_string());
}

// The registry entry's version: given in its first record, or read from the copy it points to.
std::optional<std::string> entry_version(const json::value& entry) {
  const json::array* records = entry.if_array();
  if (records == nullptr || records->empty()) return std::nullopt;
  const json::object* first = records->front().if_object();
  if (first == nullptr) return std::nullopt;
  // An explicit version wins over installPath. A path whose manifest cannot be read gives none,
  // yet the entry still counts as installed.
  if (auto version = string_member(*first, "version")) return version;
  if (auto install_path = string_member(*first, "installPath")) return read_version(*install_path);
  return std::nullopt;
}

json::value to_json_value(const AgentInstallInfo& info) {
  json::object object;
  object["installed"] = info.installed;
  // A missing version is written as JSON null, so the "version" key is always present.
  object["version"] =
      info.version ? json::value(json::string(*info.version)) : json::value(nullptr);
  return object;
}

}  // namespace

std::optional<std::string> read_version(const fs::path& folder) {
  auto manifest = read_json(folder / ".claude-plugin/plugin.json");
  if (!manifest || !manifest->is_object()) return std::nullopt;
  return string_member(manifest->get_object(), "version");
}

AgentInstallInfo claude_code_status(const fs::path& home) {
  auto registry = read_json(home / ".claude/plugins/installed_plugins.json");
  if (!registry || !registry->is_object()) return {};
  const json::value* plugins = registry->get_object().if_contains("plugins");
  if (plugins == nullptr || !plugins->is_object()) return {};

  // The first matching key in byte order decides, whatever the order in the file.
  const json::key_value_pair* match = nullptr;
  // Keys match by a case-sensitive substring test anywhere in the key. Example: "b-kestrova" and
  // "a-kestrova@x" both match, and "a-kestrova@x" wins because it sorts first.
  for (const json::key_value_pair& member : plugins->get_object()) {
    if (member.key().find("kestrova") == std::string_view::npos) continue;
    if (match == nullptr || member.key() < match->key()) match = &member;
  }
  // When no key contains "kestrova", the default-constructed info is returned: not installed, no
  // version.
  if (match == nullptr) return {};
  return {true, entry_version(match->value())};
}

AgentInstallInfo agent_skills_status(const fs::path& home) {
  for (std::string_view folder : kSkillFolders) {
    const fs::path path = home / folder;
    // The first that exists decides, even when it has no readable version.
    if (util::path_exists(path)) return {true, read_version(path)};
  }
  return {};
}

Result<InstallStatus> get_skill_status() {
  auto home = util::home_dir();
  if (!home) return home.error();
  return InstallStatus{claude_code_status(*home), agent_skills_status(*home)};
}

json::value to_json_value(const InstallStatus& status) {
  json::object object;
  object["claude_code"] = to_json_value(status.claude_code);
  object["agent_skills"] = to_json_value(status.agent_skills);
  return object;
}

}  // namespace kestrova::installer
