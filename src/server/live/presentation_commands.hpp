#pragma once
// The presentation commands: start_presentation, stop_presentation, navigate_slide,
// get_presentation_state, broadcast_cursor and broadcast_draw, all asynchronous.
#include "commands.hpp"  // CommandContext
#include "ipc/dispatcher.hpp"

namespace kestrova::server {

// Needs the session, the runtime and the shell of the context.
void register_server_commands(ipc::CommandTable& table, const CommandContext& context);

}  // namespace kestrova::server
