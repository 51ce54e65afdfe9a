/*
 * Opens, moves and closes the audience window through the window shell, and offers opening and
 * closing as IPC commands. Every audience window uses the same fixed label. Opening therefore
 * first closes any window under that label and waits for the shell to destroy it, then creates the
 * new one at the localhost wrapper address.
 */
#include "server/live/audience_window.hpp"

namespace kestrova::server {

namespace asio = boost::asio;

namespace {

// Built outside the coroutines: GCC 12 reports false array-bounds warnings for strings
// assembled inside a coroutine frame.
Error open_failure(std::string_view reason) {
  return fail("Failed to open audience window: " + std::string(reason));
}

asio::awaitable<ipc::Outcome> open_command(shell::Shell* shell, std::chrono::milliseconds timeout,
                                           const ipc::Args& args) {
  // A missing or invalid "port" argument becomes the command's outcome, and the shell is not
  // touched.
  auto port = args.port("port");
  if (!port) co_return port.error();
  const Result<> opened = co_await open_audience_window(*shell, *port, timeout);
  co_return ipc::null_outcome(opened);
}

asio::awaitable<ipc::Outcome> close_command(shell::Shell* shell) {
  const Result<> closed = co_await close_audience_window(*shell);
  co_return ipc::null_outcome(closed);
}

}  // namespace

std::string audience_url(std::uint16_t port) {
  return "http://localhost:" + std::to_string(port) + "/audience";
}

shell::WindowSpec audience_window_spec(std::uint16_t port) {
  shell::WindowSpec spec;
  spec.label = std::string(kAudienceLabel);
  spec.title = std::string(kAudienceTitle);
  spec.width = kAudienceWidth;
  spec.height = kAudienceHeight;
  spec.url = audience_url(port);
  return spec;
}

asio::awaitable<Result<>> open_audience_window(shell::Shell& shell, std::uint16_t port,
                                               std::chrono::milliseconds replace_timeout) {
  const std::string label(kAudienceLabel);
  if (co_await shell.has_window(label)) {
    // The label is free again only once the shell has destroyed the old window.
    co_await shell.request_close(label);
    // If the old window is not destroyed within the timeout, no new window is created, and the
    // failure text names the cause.
    if (!co_await shell.wait_destroyed(label, replace_timeout)) {
      co_return open_failure("the previous audience window did not close in time");
    }
  }
  auto created = co_await shell.create_window(audience_window_spec(port));
  // The shell's own error text follows the common prefix.
  if (!created) co_return open_failure(created.error().text);
  co_return Result<>{};
}

asio::awaitable<void> move_audience_window(shell::Shell& shell, std::uint16_t port) {
  co_await shell.navigate_window(std::string(kAudienceLabel), audience_url(port));
}

asio::awaitable<Result<>> close_audience_window(shell::Shell& shell) {
  const std::string label(kAudienceLabel);
  // Succeeds whether or not a window existed, and does not wait for the window to close.
  if (co_await shell.has_window(label)) co_await shell.request_close(label);
  co_return Result<>{};
}

void register_audience_commands(ipc::CommandTable& table, shell::Shell* shell,
                                std::chrono::milliseconds replace_timeout) {
  if (shell == nullptr) return;  // no window shell: the commands cannot do their job
  // The commands keep the raw shell pointer, so the shell must outlive every call made through the
  // table.
  table.add_async("open_audience_window", [shell, replace_timeout](const ipc::Args& args) {
    return open_command(shell, replace_timeout, args);
  });
  table.add_async("close_audience_window",
                  [shell](const ipc::Args&) { return close_command(shell); });
}

}  // namespace kestrova::server
