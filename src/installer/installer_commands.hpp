#pragma once
// The agent-skill commands: get_skill_status, get_latest_version, check_git_available.
#include <string>

#include <boost/asio/any_io_executor.hpp>

#include "installer/latest_version.hpp"
#include "ipc/dispatcher.hpp"

namespace kestrova::installer {

// The version and git checks run on `blocking`; the published version is read from
// `manifest_url`.
void register_installer_commands(ipc::CommandTable& table, boost::asio::any_io_executor blocking,
                                 std::string manifest_url = SKILL_MANIFEST_URL);

}  // namespace kestrova::installer
