/*
 * Tests four small helpers with fixed tables. file_path_hash digests a path's bytes, unnormalised,
 * into a 64-digit lowercase hex key. format_timestamp renders Unix seconds as UTC text and is
 * checked against a year-by-year calendar walk. utf8_lossy replaces ill-formed bytes, and data_dir
 * is derived from HOME.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "util/data_dir.hpp"
#include "util/path_hash.hpp"
#include "util/timestamp.hpp"
#include "util/utf8.hpp"

namespace kestrova::util {
namespace {

TEST(FilePathHash, DigestsTheBytesAsGiven) {
  EXPECT_EQ(file_path_hash(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(file_path_hash("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // No normalisation: two spellings of one file are two keys.
  EXPECT_NE(file_path_hash("/a/b.html"), file_path_hash("/a//b.html"));
  // A trailing slash also yields a different key, so a path must be spelled the same way each time
  // to find its entry.
  EXPECT_NE(file_path_hash("/a/"), file_path_hash("/a"));
  // Non-ASCII paths hash their UTF-8 bytes.
  EXPECT_EQ(file_path_hash("/Users/me/\xc3\xa9t\xc3\xa9.html"),
            "413567c613148d34edf25a3afbfd3883089711a119778f51df3bc0746518fcbf");
  const std::string key = file_path_hash("/Users/me/Decks/ünïcode.html");
  EXPECT_EQ(key.size(), 64u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
}

// The cases cover day boundaries, the century leap-year rule both ways, and a year past 9999,
// which gets five digits rather than being cut or wrapped.
TEST(FormatTimestamp, Table) {
  const struct {
    std::uint64_t seconds;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {86399, "1970-01-01T23:59:59Z"},
      {86400, "1970-01-02T00:00:00Z"},
      {951782400, "2000-02-29T00:00:00Z"},  // 2000 is a leap year
      {951868800, "2000-03-01T00:00:00Z"},
      {4107542400, "2100-03-01T00:00:00Z"},  // 2100 is not
      {4107456000, "2100-02-28T00:00:00Z"},
      {1772357400, "2026-03-01T09:30:00Z"},
      {1709164800, "2024-02-29T00:00:00Z"},
      {253402300799, "9999-12-31T23:59:59Z"},
      {253402300800, "10000-01-01T00:00:00Z"},  // five year digits after 9999
  };
  for (const auto& c : cases) EXPECT_EQ(format_timestamp(c.seconds), c.text) << c.seconds;
}

// The closed form agrees with walking the calendar year by year and month by month.
TEST(FormatTimestamp, AgreesWithCalendarWalk) {
  // Every fourth year is a leap year, except century years not divisible by 400.
  auto leap = [](std::uint64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
  // walk counts whole days, subtracts year lengths from 1970 onward and then month lengths, so it
  // reaches the date without any closed formula. The time of day comes straight from remainders.
  auto walk = [&](std::uint64_t seconds) {
    std::uint64_t days = seconds / 86400;
    std::uint64_t year = 1970;
    for (;;) {
      const std::uint64_t length = leap(year) ? 366 : 365;
      if (days < length) break;
      days -= length;
      ++year;
    }
    const unsigned lengths[] = {31, leap(year) ? 29u : 28u, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    unsigned month = 0;
    while (days >= lengths[month]) days -= lengths[month++];
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04llu-%02u-%02lluT%02llu:%02llu:%02lluZ",
                  static_cast<unsigned long long>(year), month + 1,
                  static_cast<unsigned long long>(days + 1),
                  static_cast<unsigned long long>((seconds % 86400) / 3600),
                  static_cast<unsigned long long>((seconds % 3600) / 60),
                  static_cast<unsigned long long>(seconds % 60));
    return std::string(buffer);
  };
  std::uint64_t s = 0;
  for (int i = 0; i < 20000; ++i) {
    ASSERT_EQ(format_timestamp(s), walk(s)) << s;
    // The step is three days plus an odd number of seconds and grows by 131 each pass, so samples
    // fall at varied times of day and spread over many centuries.
    s += 86400ull * 3 + 7919 + static_cast<std::uint64_t>(i) * 131;
  }
}

// A cut-short sequence whose prefix could still be valid becomes one replacement. Bytes that can
// never begin a valid sequence become one replacement each.
TEST(Utf8Lossy, ReplacesEachMaximalIllFormedSequence) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xE2\x82", r},  // cut short: one replacement for the prefix
      {"\xE2\x82x", r + "x"},
      {"\xC0\x80", r + r},                  // overlong: no valid prefix, byte by byte
      {"\xED\xA0\x80", r + r + r},          // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
    // The lossy output must always be valid, and the input is valid exactly when the lossy pass
    // leaves it unchanged.
    EXPECT_TRUE(is_valid_utf8(utf8_lossy(c.in)));
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << c.in;
  }
}

TEST(DataDir, IsDotKestrovaInHome) {
  // The previous HOME is kept so the test can put it back after pointing HOME at a scratch value.
  const char* old = std::getenv("HOME");
  const std::string saved = old ? old : "";
  setenv("HOME", "/tmp/someone", 1);
  auto dir = data_dir();
  ASSERT_TRUE(dir);
  // The data folder is exactly HOME with one folder name appended, with no other lookup involved.
  EXPECT_EQ(dir->string(), "/tmp/someone/.kestrova");
  if (old) setenv("HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace kestrova::util
