#pragma once
// The audience window: a second application window that shows the audience wrapper page of the
// local server, for a projector or an external display. It is a plain web window without the
// application's IPC bridge.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "ipc/dispatcher.hpp"
#include "shell/shell.hpp"
#include "util/result.hpp"

namespace kestrova::server {

inline constexpr std::string_view kAudienceLabel = "audience";
inline constexpr std::string_view kAudienceTitle = "Kestrova \u2014 Audience";
inline constexpr int kAudienceWidth = 1920;
inline constexpr int kAudienceHeight = 1080;
// How long opening a new window waits for the one it replaces to be gone.
inline constexpr std::chrono::milliseconds kAudienceReplaceTimeout{5000};

// http://localhost:PORT/audience
std::string audience_url(std::uint16_t port);

shell::WindowSpec audience_window_spec(std::uint16_t port);

// Closes an existing audience window and waits (at most `replace_timeout`) until it is gone, then
// opens a fresh one on the port's wrapper page.
boost::asio::awaitable<Result<>> open_audience_window(
    shell::Shell& shell, std::uint16_t port,
    std::chrono::milliseconds replace_timeout = kAudienceReplaceTimeout);

// Moves an open audience window that shows another port's wrapper page to this port's, so that
// the projector shows the deck that port serves.
boost::asio::awaitable<void> move_audience_window(shell::Shell& shell, std::uint16_t port);

// Asks the audience window to close when there is one; does not wait for it to disappear.
boost::asio::awaitable<Result<>> close_audience_window(shell::Shell& shell);

// `open_audience_window` (argument `port`) and `close_audience_window`; neither without a shell.
void register_audience_commands(
    ipc::CommandTable& table, shell::Shell* shell,
    std::chrono::milliseconds replace_timeout = kAudienceReplaceTimeout);

}  // namespace kestrova::server
