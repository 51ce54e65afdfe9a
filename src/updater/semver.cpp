/*
 * Parses semantic version strings into Version and orders them. parse_version peels off the build
 * part after the first '+', then the pre-release after the first '-', and requires exactly three
 * numbers; compare_identifier relies on the no-leading-zero rule it enforces to order numbers by
 * their length.
 */
#include "updater/semver.hpp"

#include <algorithm>
#include <charconv>

namespace kestrova::updater {

namespace {

bool all_digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool identifier_chars(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// A numeric part: digits without a leading zero (except "0" itself).
bool parse_number(std::string_view text, std::uint64_t& out) {
  // Rejects "01" but accepts "0"; from_chars also fails on numbers beyond 64 bits.
  if (!all_digits(text) || (text.size() > 1 && text[0] == '0')) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    // Empty parts are kept, e.g. "1..2" gives ["1", "", "2"], so the empty part fails the later
    // checks.
    parts.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  const bool a_number = all_digits(a);
  const bool b_number = all_digits(b);
  if (a_number && b_number) {
    // Without leading zeros the longer number is the greater one.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  // A numeric identifier sorts before an alphanumeric one: "1" < "alpha".
  if (a_number != b_number)
    return a_number ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

Result<Version> parse_version(std::string_view text) {
  const auto invalid = [&] { return fail("Invalid version `" + std::string(text) + "`"); };
  std::string_view rest = text;
  // The '+' is split off first so that a '-' inside the build part is not read as a pre-release.
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    for (std::string_view part : split(rest.substr(plus + 1), '.'))
      if (!identifier_chars(part)) return invalid();
    rest = rest.substr(0, plus);
  }
  Version version;
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    for (std::string_view part : split(rest.substr(dash + 1), '.')) {
      std::uint64_t ignored = 0;
      // Numeric pre-release identifiers also need no leading zero: "1.2.3-01" fails, "1.2.3-0a"
      // passes.
      if (!identifier_chars(part) || (all_digits(part) && !parse_number(part, ignored)))
        return invalid();
      version.pre_release.emplace_back(part);
    }
    rest = rest.substr(0, dash);
  }
  const auto numbers = split(rest, '.');
  if (numbers.size() != 3 || !parse_number(numbers[0], version.major) ||
      !parse_number(numbers[1], version.minor) || !parse_number(numbers[2], version.patch))
    return invalid();
  return version;
}

std::strong_ordering compare(const Version& a, const Version& b) {
  if (auto order = a.major <=> b.major; order != 0) return order;
  if (auto order = a.minor <=> b.minor; order != 0) return order;
  if (auto order = a.patch <=> b.patch; order != 0) return order;
  // A release ranks above its pre-release, 1.0.0 > 1.0.0-alpha, and two releases with equal
  // numbers are equal.
  if (a.pre_release.empty() || b.pre_release.empty())
    return b.pre_release.size() == a.pre_release.size() ? std::strong_ordering::equal
           : a.pre_release.empty()                      ? std::strong_ordering::greater
                                                        : std::strong_ordering::less;
  const std::size_t common = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (auto order = compare_identifier(a.pre_release[i], b.pre_release[i]); order != 0)
      return order;
  }
  // When all common identifiers are equal, the longer list wins, so alpha < alpha.1.
  return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace kestrova::updater
