#pragma once
// The operations on the presentation session behind the server's commands: start and stop a
// presentation, navigate, report the state, and relay the drawing tools.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "util/result.hpp"

namespace kestrova::shell {
class Shell;
}

namespace kestrova::server {

struct ServerState;

inline constexpr std::uint16_t kDefaultPort = 9527;

// Where the server runs: `runtime` for the accept loop and the connections (each on a strand of
// its own), `blocking` for file work.
struct ServerExecutors {
  boost::asio::any_io_executor runtime;
  boost::asio::any_io_executor blocking;
};

struct StartPresentationResult {
  std::uint16_t port = 0;
  std::uint64_t slide_count = 0;
};

struct PresentationState {
  std::uint64_t current_slide = 0;
  std::uint64_t slide_count = 0;
};

// Stops the previous server (and waits until its listener is closed, so the port is free again),
// loads the deck, tells open pages to reload, stores the deck with the current slide 0, binds
// 127.0.0.1 on `port` (9527 when absent) or a system-chosen port, and starts serving. After a
// fallback from the same port, the port bound then is tried first (ports.hpp); an audience
// window on another port is moved to this one.
boost::asio::awaitable<Result<StartPresentationResult>> start_presentation(
    std::shared_ptr<ServerState> state, ServerExecutors executors, shell::Shell* app,
    std::string file_path, std::optional<std::uint16_t> port);

// Stops accepting (open connections and sessions go on) and forgets the deck; both counters 0.
boost::asio::awaitable<void> stop_presentation(ServerState& state);

// The presenter's page is gone for good: closes the audience window (when there is a shell) and
// stops the presentation. The path of the deck that was presented, if one was.
boost::asio::awaitable<std::optional<std::string>> end_presentation(ServerState& state,
                                                                    shell::Shell* app);

// Stores the index (not checked against the slide count) and tells every session.
boost::asio::awaitable<void> navigate_slide(ServerState& state, std::uint64_t index);

boost::asio::awaitable<PresentationState> get_presentation_state(ServerState& state);

boost::asio::awaitable<void> broadcast_cursor(ServerState& state, double x, double y, bool visible);

// Relays `msg` unchanged when it is a "draw", "zoom" or "spotlight" message.
boost::asio::awaitable<Result<>> broadcast_draw(ServerState& state, std::string msg);

}  // namespace kestrova::server
