/*
 * Tests parse_version and compare against semantic version precedence. Each ordering case is
 * checked in both directions, and a list of malformed texts must all be refused, with one exact
 * error text pinned.
 */
#include <gtest/gtest.h>

#include "updater/semver.hpp"

namespace kestrova::updater {
namespace {

int order(std::string_view a, std::string_view b) {
  const auto result = compare(parse_version(a).value(), parse_version(b).value());
  // compare may return any negative or positive value, so only its sign is kept to match the
  // table's -1, 0 and 1.
  return result < 0 ? -1 : result > 0 ? 1 : 0;
}

TEST(Semver, OrdersBySemanticVersionPrecedence) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"0.9.4", "0.9.3", 1},
      {"0.9.3", "0.9.3", 0},
      {"0.9.2", "0.9.3", -1},
      {"0.10.0", "0.9.3", 1},  // numbers, not text
      {"1.0.0", "0.99.99", 1},
      {"0.9.10", "0.9.9", 1},
      {"1.0.0-alpha", "1.0.0", -1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-beta.11", "1.0.0-rc.1", -1},
      {"1.0.0+build.7", "1.0.0", 0},
      {"0.9.3-rc.1", "0.9.3", -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(order(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    // Swapping the pair must negate the result. For example, 0.10.0 against 0.9.3 gives 1 and the
    // reverse gives -1, so compare is antisymmetric.
    EXPECT_EQ(order(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
  }
}

TEST(Semver, RefusesTextsThatAreNoVersion) {
  for (const char* text :
       {"", "1", "1.2", "1.2.3.4", "v1.2.3", "01.2.3", "1.2.x", "1.2.3-", "1.2.3-01", "1.2.3-a..b",
        "1.2.3+", " 1.2.3", "99999999999999999999.0.0"})
    EXPECT_FALSE(parse_version(text)) << '"' << text << '"';
  const auto error = parse_version("1.2");
  EXPECT_EQ(error.error().text, "Invalid version `1.2`");
}

}  // namespace
}  // namespace kestrova::updater
