#include "server/live/presentation.hpp"

#include <boost/asio/strand.hpp>

#include <utility>

#include "server/deck/deck.hpp"
#include "server/http/listener.hpp"
#include "server/live/audience_window.hpp"
#include "server/live/messages.hpp"
#include "server/live/ports.hpp"
#include "server/routes.hpp"
#include "server/state.hpp"
#include "util/async/blocking.hpp"

namespace kestrova::server {

namespace asio = boost::asio;

namespace {

// Takes the current server task out of its slot; the caller stops it.
asio::awaitable<std::optional<ServerTaskHandle>> take_server_task(ServerState& state) {
  auto slot = co_await state.server_task.lock();
  co_return std::exchange(slot->task, std::nullopt);
}

asio::awaitable<std::optional<PortFallback>> last_fallback(ServerState& state) {
  auto slot = co_await state.server_task.lock();
  co_return slot->fallback;
}

// Aborts the task and waits until its listener is closed (its connections keep running).
asio::awaitable<void> stop_task(std::optional<ServerTaskHandle> task) {
  if (!task) co_return;
  task->abort();
  co_await task->finished();
}

}  // namespace

asio::awaitable<Result<StartPresentationResult>> start_presentation(
    std::shared_ptr<ServerState> state, ServerExecutors executors, shell::Shell* app,
    std::string file_path, std::optional<std::uint16_t> port) {
  std::optional<ServerTaskHandle> previous = co_await take_server_task(*state);
  co_await stop_task(std::move(previous));

  // Named, not a temporary inside the co_await expression: GCC 12 destroys such temporaries twice.
  auto load = [file_path] { return load_deck(file_path); };
  auto deck = co_await util::run_blocking(executors.blocking, std::move(load));
  if (!deck) co_return deck.error();
  const std::uint64_t slide_count = deck->parsed->extracted_slides.size();

  {
    auto inner = co_await state->inner.lock();
    inner->broadcast_tx.send(std::string(kReloadMessage));
    inner->file_path = file_path;
    inner->current_slide = 0;
    inner->slide_count = slide_count;
    inner->parsed = std::move(deck->parsed);
    inner->html = std::move(deck->html);
    inner->app_handle = app;
    inner->audience_viewport.reset();
  }

  const std::uint16_t wanted = port.value_or(kDefaultPort);
  const std::optional<PortFallback> last = co_await last_fallback(*state);
  auto listener = bind_loopback(asio::make_strand(executors.runtime), ports_to_try(wanted, last));
  if (!listener) co_return listener.error();
  boost::system::error_code ec;
  const auto local = listener->local_endpoint(ec);
  const std::uint16_t bound = ec ? wanted : local.port();

  ServerTaskHandle task = spawn_server(
      std::move(*listener), build_router(state, executors.blocking, bound), executors.runtime);
  std::optional<ServerTaskHandle> overtaken;
  {
    auto slot = co_await state->server_task.lock();
    // Another start that overlapped this one stored its server meanwhile: this start is the later
    // one, so that server is stopped rather than left running with no handle to stop it.
    overtaken = std::exchange(slot->task, std::move(task));
    slot->fallback = fallback_after(wanted, bound, slot->fallback);
  }
  if (overtaken) overtaken->abort();
  // Pages on the old port cannot follow to a new one: the projector is moved to it.
  if (app != nullptr) co_await move_audience_window(*app, bound);
  co_return StartPresentationResult{bound, slide_count};
}

asio::awaitable<void> stop_presentation(ServerState& state) {
  std::optional<ServerTaskHandle> previous = co_await take_server_task(state);
  co_await stop_task(std::move(previous));
  auto inner = co_await state.inner.lock();
  inner->file_path.reset();
  inner->parsed.reset();
  inner->html.reset();
  inner->current_slide = 0;
  inner->slide_count = 0;
}

asio::awaitable<std::optional<std::string>> end_presentation(ServerState& state,
                                                             shell::Shell* app) {
  std::optional<std::string> deck;
  {
    auto inner = co_await state.inner.lock();
    deck = inner->file_path;
  }
  if (app != nullptr) co_await close_audience_window(*app);
  co_await stop_presentation(state);
  co_return deck;
}

asio::awaitable<void> navigate_slide(ServerState& state, std::uint64_t index) {
  auto inner = co_await state.inner.lock();
  inner->current_slide = index;
  inner->broadcast_tx.send(navigate_message(index));
}

asio::awaitable<PresentationState> get_presentation_state(ServerState& state) {
  auto inner = co_await state.inner.lock();
  co_return PresentationState{inner->current_slide, inner->slide_count};
}

asio::awaitable<void> broadcast_cursor(ServerState& state, double x, double y, bool visible) {
  std::string text = cursor_message(x, y, visible);
  auto inner = co_await state.inner.lock();
  inner->broadcast_tx.send(std::move(text));
}

asio::awaitable<Result<>> broadcast_draw(ServerState& state, std::string msg) {
  if (auto checked = check_draw_message(msg); !checked) co_return checked.error();
  auto inner = co_await state.inner.lock();
  inner->broadcast_tx.send(std::move(msg));
  co_return Result<>{};
}

}  // namespace kestrova::server
