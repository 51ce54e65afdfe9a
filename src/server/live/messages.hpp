#pragma once
// Session messages: the texts the server composes (reload, navigate, cursor), the check of a
// relayed drawing message, and the reading of what a page sends. Pure functions, no state.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace kestrova::server {

inline constexpr std::string_view kReloadMessage = R"({"type":"reload"})";

// A message composed from state: compact JSON, `type` first, `slide` left out when absent.
struct WsOutgoing {
  std::string type;
  std::optional<std::uint64_t> slide;
};
std::string write_outgoing(const WsOutgoing& message);

// {"type":"navigate","slide":N}
std::string navigate_message(std::uint64_t slide);

// {"type":"cursor","x":X,"y":Y,"visible":true} with X and Y in their shortest round-trip decimal
// form without exponent ("1", "0.25", "0.0000001"), or exactly {"type":"cursor","visible":false}.
std::string cursor_message(double x, double y, bool visible);

// A drawing message from the presenter view, relayed byte for byte when it is one JSON object
// whose "type" is "draw", "zoom" or "spotlight". Fails with "Invalid JSON in broadcast_draw" or
// "Invalid message type in broadcast_draw".
Result<> check_draw_message(std::string_view msg);

// What a page sends, read strictly: an object with a string "type"; the four numbers optional
// (absent or null), each an integer token without sign (no fraction, no exponent), width and height
// at most 4294967295; a repeated one of these five keys makes the frame unreadable; other members
// are ignored, repeated or not, whatever they hold.
struct WsIncoming {
  std::string type;
  std::optional<std::uint64_t> slide;
  std::optional<std::uint64_t> count;
  std::optional<std::uint32_t> width;
  std::optional<std::uint32_t> height;
};
// Nothing when the frame is unreadable.
std::optional<WsIncoming> read_incoming(std::string_view frame);

}  // namespace kestrova::server
