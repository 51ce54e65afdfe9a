#pragma once
// The presentation session: everything the live presentation shares, created once at start-up and
// shared by the commands, the HTTP handlers and every WebSocket session.
//
// Two asynchronous mutexes, never held together:
// - `server_task` around the handle of the running server task and the port fallback (taken only
//   to take or store them);
// - `inner` around the session record, always held briefly. A user that changes the record and
//   sends a session message sends it while it holds `inner`, so messages enter the channel in the
//   order of the changes they report. Readers copy what they need (the deck texts are shared
//   immutable snapshots: copying is a reference-count increment) and release the lock before any
//   file work or page building.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "deck/parser.hpp"
#include "server/http/task.hpp"
#include "server/live/broadcast.hpp"
#include "util/async/mutex.hpp"

namespace kestrova::shell {
class Shell;
}

namespace kestrova::server {

struct ServerStateInner {
  // Lets WebSocket sessions emit application events to the windows; set by every start, never
  // cleared. Null until the first start.
  shell::Shell* app_handle = nullptr;
  // The deck's path exactly as passed to start_presentation. The deck is wholly present
  // (file_path, parsed and html all set by the same start) or wholly absent.
  std::optional<std::string> file_path;
  std::shared_ptr<const deck::ParsedPresentation> parsed;  // null: absent
  std::shared_ptr<const std::string> html;                 // the whole deck text; null: absent
  // Every session message goes out through it to all subscribed WebSocket sessions.
  BroadcastSender broadcast_tx{BroadcastSender::default_capacity};
  std::uint64_t current_slide = 0;
  std::uint64_t slide_count = 0;
  // (width, height) last reported by the audience page.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> audience_viewport;
};

// A start that could not bind the port it wanted and took another.
struct PortFallback {
  std::uint16_t wanted = 0;
  std::uint16_t bound = 0;
};

struct ServerSlot {
  std::optional<ServerTaskHandle> task;  // the running server; empty: none
  // The last fallback, kept for the whole run: the next start that wants the same port tries the
  // one bound then first (server/live/ports.hpp).
  std::optional<PortFallback> fallback;
};

struct ServerState {
  explicit ServerState(std::string page_origin = {}) : app_page_origin(std::move(page_origin)) {}

  util::AsyncMutex<ServerSlot> server_task;
  util::AsyncMutex<ServerStateInner> inner;
  // The http origin the application's own pages come from, when they do not come from its scheme
  // (the development server, a test's page server); empty otherwise. Never changes.
  const std::string app_page_origin;

  // A new session: no deck, both counters 0, no viewport, no server, a channel of capacity 256
  // with no subscriber (so sending fails quietly until a session subscribes).
  static std::shared_ptr<ServerState> create(std::string app_page_origin = {});
};

// The folder the deck's neighbouring files are served from: the parent folder of the deck's path,
// or "." when the path has no folder part.
std::filesystem::path deck_folder(const std::string& file_path);

}  // namespace kestrova::server
