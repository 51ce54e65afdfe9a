// The ports a start tries and the fallback it remembers for the next one.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "server/live/ports.hpp"

namespace kestrova::server {
namespace {

using Ports = std::vector<std::uint16_t>;

// Checks the two pure functions that decide which ports a server start tries and what fallback it
// remembers afterwards. ports_to_try puts the remembered fallback port first only when the same
// port is wanted again, and a wanted port of 0 gives an empty list. fallback_after keeps or
// replaces the record after a bind, and drops it once the wanted port itself was bound.
TEST(PortsTest, AfterAFallbackThePortBoundThenComesFirst) {
  const struct {
    const char* what;
    std::uint16_t wanted;
    std::optional<PortFallback> last;
    Ports tried;
  } cases[] = {
      {"first start", 9527, std::nullopt, {9527}},
      {"after a fallback from the same port", 9527, PortFallback{9527, 46019}, {46019, 9527}},
      {"after a fallback from another port", 9600, PortFallback{9527, 46019}, {9600}},
      {"any port", 0, PortFallback{9527, 46019}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ports_to_try(c.wanted, c.last), c.tried) << c.what;
}

TEST(PortsTest, TheFallbackLastsUntilTheWantedPortIsBoundAgain) {
  const PortFallback earlier{9527, 46019};
  const struct {
    const char* what;
    std::uint16_t wanted;
    std::uint16_t bound;
    std::optional<PortFallback> last;
    std::optional<std::uint16_t> remembered;  // the fallback port remembered, if any
  } cases[] = {
      {"the wanted port", 9527, 9527, earlier, std::nullopt},
      {"a first fallback", 9527, 46019, std::nullopt, 46019},
      {"the fallback port again", 9527, 46019, earlier, 46019},
      {"a new fallback port", 9527, 33263, earlier, 33263},
      {"any port, asked for", 0, 35029, earlier, 46019},
  };
  for (const auto& c : cases) {
    const std::optional<PortFallback> after = fallback_after(c.wanted, c.bound, c.last);
    ASSERT_EQ(after.has_value(), c.remembered.has_value()) << c.what;
    if (after) {
      EXPECT_EQ(after->bound, *c.remembered) << c.what;
      // Every remembered record keeps 9527 as its wanted port. In the port-0 case the earlier
      // record survives unchanged, since binding any port says nothing about 9527.
      EXPECT_EQ(after->wanted, 9527) << c.what;
    }
  }
}

}  // namespace
}  // namespace kestrova::server
