#pragma once
// The agent-skill commands: get_skill_status, get_latest_version, check_git_available.
#include "commands.hpp"  // CommandContext
#include "ipc/dispatcher.hpp"

namespace kestrova::installer {

void register_installer_commands(ipc::CommandTable& table, const CommandContext& context);

}  // namespace kestrova::installer
