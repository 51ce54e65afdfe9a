#pragma once
// The application's command table, built once at start-up.
#include <memory>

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
};

ipc::CommandTable build_command_table(const CommandContext& context);

}  // namespace kestrova
