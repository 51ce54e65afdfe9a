#pragma once
// Semantic versions (MAJOR.MINOR.PATCH with an optional pre-release and build) and their order.
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace kestrova::updater {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers; empty for a release
};

// "1.2.3", "1.2.3-beta.2", "1.2.3+build.5" (the build part is read and ignored in the order).
Result<Version> parse_version(std::string_view text);

// Precedence: numbers first, then a pre-release sorts before its release; pre-release
// identifiers compare numerically when both are numbers, else as ASCII, a number before a word,
// and a shorter list first when all its identifiers are equal.
std::strong_ordering compare(const Version& a, const Version& b);

}  // namespace kestrova::updater
