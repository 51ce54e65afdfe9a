#pragma once
// The presentation commands: start_presentation, stop_presentation, navigate_slide,
// get_presentation_state, broadcast_cursor and broadcast_draw, all asynchronous.
#include <memory>

#include "ipc/dispatcher.hpp"
#include "server/live/presentation.hpp"

namespace kestrova::shell {
class Shell;
}

namespace kestrova::server {

struct ServerState;

// The commands of the one presentation `session`, served on `executors`; `shell` (may be null)
// receives the events of the WebSocket sessions.
void register_server_commands(ipc::CommandTable& table, std::shared_ptr<ServerState> session,
                              ServerExecutors executors, shell::Shell* shell);

}  // namespace kestrova::server
