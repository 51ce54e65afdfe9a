#pragma once
// The agent-skill commands: get_skill_status, get_latest_version, check_git_available.
#include "commands.hpp"  // CommandContext
#include "ipc/dispatcher.hpp"

namespace kestrova::installer {

// Needs `context.runtime`: the version and git checks run on its blocking pool.
void register_installer_commands(ipc::CommandTable& table, const CommandContext& context);

}  // namespace kestrova::installer
