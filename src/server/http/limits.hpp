#pragma once
// How long and how large a request head may be on the local server. A connection that does not
// deliver its next request head in time is closed, so connections that trickle bytes (or send
// nothing) cannot pile up. The defaults are the server's; tests shorten the times.
#include <chrono>
#include <cstdint>

namespace kestrova::server {

struct ServerLimits {
  // From the first byte of a request, or from the end of the previous answer when the request was
  // already waiting, to the end of its head.
  std::chrono::milliseconds request_head{30'000};
  // How long a connection may wait for the first byte of its next (or first) request.
  std::chrono::milliseconds keep_alive_idle{30'000};
  // Bytes of a request head, start line included; a longer head is answered 431.
  std::uint32_t request_head_bytes = 8 * 1024;
};

}  // namespace kestrova::server
