/*
 * Formats epoch seconds as an ISO-style UTC timestamp, taking the time of day by remainders and
 * the date from whole days through 400-year era arithmetic, and reads the system clock clamped at
 * zero.
 */
#include "util/timestamp.hpp"

#include <chrono>
#include <cstdio>

namespace kestrova::util {

namespace {

struct CivilDate {
  std::uint64_t year;
  unsigned month;
  unsigned day;
};

// Days since 1970-01-01 to a proleptic Gregorian date, in closed form over 400-year eras
// (146097 days each). Unsigned throughout: the input is never before the epoch.
CivilDate civil_from_days(std::uint64_t days) {
  // Shifting to a March-based year puts the leap day last; e.g. days 0 gives z 719468, era 4, doe
  // 135080, yoe 369, doy 306 and mp 10, which yields 1970-01-01.
  const std::uint64_t z = days + 719468;  // days since 0000-03-01
  const std::uint64_t era = z / 146097;
  const std::uint64_t doe = z - era * 146097;                                       // [0, 146096]
  const std::uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // [0, 365]
  const std::uint64_t mp = (5 * doy + 2) / 153;  // [0, 11], March = 0
  const unsigned day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const unsigned month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  // January and February (mp 10 and 11) end the March-based year, so they count toward the next
  // calendar year.
  const std::uint64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

}  // namespace

std::string format_timestamp(std::uint64_t seconds) {
  // E.g. 90061 seconds gives 1 second, 1 minute, 1 hour and day 1, so 1970-01-02T01:01:01Z.
  const auto second = static_cast<unsigned>(seconds % 60);
  const auto minute = static_cast<unsigned>((seconds % 3600) / 60);
  const auto hour = static_cast<unsigned>((seconds % 86400) / 3600);
  const CivilDate date = civil_from_days(seconds / 86400);
  char buffer[64];
  const int n = std::snprintf(buffer, sizeof buffer, "%04llu-%02u-%02uT%02u:%02u:%02uZ",
                              static_cast<unsigned long long>(date.year), date.month, date.day,
                              hour, minute, second);
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::uint64_t now_seconds() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  // A clock set before the epoch reads as 0.
  return secs < 0 ? 0 : static_cast<std::uint64_t>(secs);
}

}  // namespace kestrova::util
