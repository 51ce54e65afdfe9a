/*
 * Picks the ports a start tries and remembers a fallback. For example, wanted 9527 after binding
 * 9530 tries 9530, then 9527.
 */
#include "server/live/ports.hpp"

namespace kestrova::server {

std::vector<std::uint16_t> ports_to_try(std::uint16_t wanted,
                                        const std::optional<PortFallback>& last) {
  if (wanted == 0) return {};
  if (last && last->wanted == wanted && last->bound != wanted) return {last->bound, wanted};
  return {wanted};
}

std::optional<PortFallback> fallback_after(std::uint16_t wanted, std::uint16_t bound,
                                           const std::optional<PortFallback>& last) {
  if (wanted == 0) return last;
  if (bound == wanted) return std::nullopt;
  return PortFallback{wanted, bound};
}

}  // namespace kestrova::server
