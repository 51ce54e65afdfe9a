#pragma once
// Whether the agent skill is installed, looked up in the agents' folders under a home directory.
// Only reads; a missing or broken file means "not installed" or "version unknown", never an error.
#include <filesystem>
#include <optional>
#include <string>

#include <boost/json/value.hpp>

#include "util/result.hpp"

namespace kestrova::installer {

struct AgentInstallInfo {
  bool installed = false;
  std::optional<std::string> version;  // none when unknown, and whenever not installed

  bool operator==(const AgentInstallInfo&) const = default;
};

struct InstallStatus {
  AgentInstallInfo claude_code;   // the plugin in ".claude/plugins/installed_plugins.json"
  AgentInstallInfo agent_skills;  // a "kestrova" folder in one of the skills folders
};

// The string "version" of FOLDER/.claude-plugin/plugin.json (a relative folder counts from the
// current directory); none when the file cannot be read or parsed or has no such string.
std::optional<std::string> read_version(const std::filesystem::path& folder);

AgentInstallInfo claude_code_status(const std::filesystem::path& home);
AgentInstallInfo agent_skills_status(const std::filesystem::path& home);

// Both families for the user's home directory ("Could not determine home directory" without one).
Result<InstallStatus> get_skill_status();

// {"claude_code":{"installed":..,"version":..},"agent_skills":{..}}, keys in this order.
boost::json::value to_json_value(const InstallStatus& status);

}  // namespace kestrova::installer
