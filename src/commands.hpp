#pragma once
// The application's command table, built once at start-up.
#include <memory>
#include <optional>
#include <string>

#include "ipc/dispatcher.hpp"
#include "shell/shell.hpp"
#include "util/runtime.hpp"

namespace kestrova::server {
struct ServerState;
}

namespace kestrova {

struct CommandContext {
  std::shared_ptr<server::ServerState> session;  // the one presentation session
  shell::Shell* shell = nullptr;  // the window shell (or a recording stand-in in tests)
  util::Runtime* runtime = nullptr;
  // Only the end-to-end test harness sets this: the agent skill's published manifest at another
  // address than the build setting's (a loopback server).
  std::optional<std::string> skill_manifest_url;
};

ipc::CommandTable build_command_table(const CommandContext& context);

}  // namespace kestrova
