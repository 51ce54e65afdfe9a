#include "installer/installer_commands.hpp"

#include <boost/json/string.hpp>

#include "http/agent.hpp"
#include "installer/git_check.hpp"
#include "installer/latest_version.hpp"
#include "installer/skill_status.hpp"

namespace kestrova::installer {

namespace json = boost::json;
using ipc::Args;
using ipc::Outcome;

void register_installer_commands(ipc::CommandTable& table, const CommandContext& context) {
  table.add_sync("get_skill_status", [](const Args&) -> Outcome {
    auto status = get_skill_status();
    if (!status) return status.error();
    return to_json_value(*status);
  });

  const std::string manifest_url = context.skill_manifest_url.value_or(SKILL_MANIFEST_URL);
  table.add_sync("get_latest_version", [manifest_url](const Args&) -> Outcome {
    auto version = get_latest_version(*http::AGENT(), manifest_url);
    if (!version) return version.error();
    return json::value(json::string(*version));
  });

  table.add_sync("check_git_available",
                 [](const Args&) -> Outcome { return json::value(check_git_available()); });
}

}  // namespace kestrova::installer
