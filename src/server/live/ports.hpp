#pragma once
// Which ports a start of the presentation tries, and what it remembers of them. Pages of a
// presentation reconnect (and reload) to the port they were loaded from, so a start that had to
// fall back from a taken port keeps to the port it fell back to for as long as it can.
#include <cstdint>
#include <optional>
#include <vector>

#include "server/state.hpp"

namespace kestrova::server {

// The ports to try in order before one the system chooses: after a fallback from the same wanted
// port, the port bound then; then the wanted one. Port 0 asks for a system-chosen port at once.
std::vector<std::uint16_t> ports_to_try(std::uint16_t wanted,
                                        const std::optional<PortFallback>& last);

// What is remembered once a start wanting `wanted` has bound `bound`: a fallback when it is another
// port, none once the wanted port is bound again; a start that asked for any port (0) changes
// nothing.
std::optional<PortFallback> fallback_after(std::uint16_t wanted, std::uint16_t bound,
                                           const std::optional<PortFallback>& last);

}  // namespace kestrova::server
