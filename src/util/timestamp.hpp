#pragma once
#include <cstdint>
#include <string>

namespace kestrova::util {

// Seconds since the Unix epoch as "YYYY-MM-DDTHH:MM:SSZ" in UTC (four or more year digits).
std::string format_timestamp(std::uint64_t seconds);

// The current time in whole seconds since the Unix epoch.
std::uint64_t now_seconds();

}  // namespace kestrova::util
