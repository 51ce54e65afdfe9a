// The format cache: hits and misses by modification second, what is and is not cached, the file
// form and its damaged forms, and where it may be saved.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "library/format_cache.hpp"
#include "library_fixture.hpp"

namespace kestrova::library::testing {
namespace {

namespace fs = std::filesystem;

class FormatCacheTest : public LibraryTest {};

// An entry is keyed by path and holds the format with the modification time in whole seconds. A
// lookup hits only when the current second equals the stored one, so a change within the same
// second goes unseen, and an older second misses just like a newer one.
TEST_F(FormatCacheTest, HitByModificationSecondReadsNothing) {
  const std::string deck = write(root() / "deck.html", kKestrovaDeck);
  set_mtime(deck, 1772357400, 100);
  FormatCache cache;
  EXPECT_EQ(detect_format_cached(deck, cache), "kestrova");
  EXPECT_EQ(cache.at(deck), (FormatCacheEntry{"kestrova", 1772357400}));

  // New content within the same second: the cached answer stands, so the file was not read.
  write(deck, kTessarineDeck);
  // Only the nanoseconds change, so the second still matches and the old kestrova answer comes
  // back even though the file now holds the other deck.
  set_mtime(deck, 1772357400, 900000000);
  EXPECT_EQ(detect_format_cached(deck, cache), "kestrova");

  // The same through the stored cache, as a later command sees it.
  fs::create_directories(data());
  // The data folder is made first because saving does not create it, as the last test shows.
  save_format_cache(cache);
  FormatCache loaded = load_format_cache();
  EXPECT_EQ(loaded, cache);
  EXPECT_EQ(detect_format_cached(deck, loaded), "kestrova");

  // Another second: read again, entry replaced.
  set_mtime(deck, 1772357401);
  EXPECT_EQ(detect_format_cached(deck, loaded), "tessarine");
  EXPECT_EQ(loaded.at(deck), (FormatCacheEntry{"tessarine", 1772357401}));
  // An older second is a miss as well.
  set_mtime(deck, 1000);
  EXPECT_EQ(detect_format_cached(deck, loaded), "tessarine");
  // On a miss, the entry is replaced with the new second even when it is earlier.
  EXPECT_EQ(loaded.at(deck).mtime, 1000u);
}

// Paths are not normalised, so two spellings of one file give two entries and two reads.
TEST_F(FormatCacheTest, KeyIsThePathAsGiven) {
  const std::string deck = write(root() / "deck.html", kKestrovaDeck);
  const std::string other_spelling = (root() / "." / "deck.html").string();
  FormatCache cache;
  EXPECT_EQ(detect_format_cached(deck, cache), "kestrova");
  EXPECT_EQ(detect_format_cached(other_spelling, cache), "kestrova");
  EXPECT_EQ(cache.size(), 2u);
}

// Anything that can be inspected is cached, even when the answer is unknown: folders, FIFOs,
// non-UTF-8 text and links under their own path. A dangling link, a missing file, a web address,
// an empty path and one with an embedded NUL answer unknown and leave no entry.
TEST_F(FormatCacheTest, WhatIsCached) {
  const std::string kestrova = write(root() / "k.html", kKestrovaDeck);
  const std::string tessarine = write(root() / "t.html", kTessarineDeck);
  const std::string unknown = write(root() / "u.html", kUnknownDeck);
  const std::string latin1 = write(root() / "l.html", "<div class=\"slide\">caf\xe9</div>");
  const std::string folder = make_dir(root() / "folder.html");
  const std::string fifo = (root() / "fifo.html").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string link = (root() / "link.html").string();
  fs::create_symlink(kestrova, link);
  const std::string dangling = (root() / "dangling.html").string();
  fs::create_symlink(root() / "nothing.html", dangling);

  const struct {
    std::string path;
    const char* format;
    bool cached;
  } cases[] = {
      {kestrova, "kestrova", true},
      {tessarine, "tessarine", true},
      {unknown, "unknown", true},
      {latin1, "unknown", true},  // not UTF-8
      {folder, "unknown", true},
      {fifo, "unknown", true},  // never waits for a writer
      {link, "kestrova", true},
      {dangling, "unknown", false},
      {(root() / "gone.html").string(), "unknown", false},
      {"https://example.com/deck.html", "unknown", false},
      {"", "unknown", false},
      {kestrova + std::string(1, '\0') + "x", "unknown", false},
  };
  for (const auto& c : cases) {
    FormatCache cache;
    EXPECT_EQ(detect_format_cached(c.path, cache), c.format) << c.path;
    EXPECT_EQ(cache.contains(c.path), c.cached) << c.path;
    if (c.cached) {
      EXPECT_EQ(cache.at(c.path).format, c.format);
      // The stored second must equal mtime_of for the same path, tying the entry to the time the
      // fixture reads.
      EXPECT_EQ(cache.at(c.path).mtime, static_cast<std::uint64_t>(mtime_of(c.path)));
    }
  }
}

// Stored seconds are unsigned, and a time before the epoch is answered unknown with no entry. The
// test is skipped where the file system cannot keep such a time.
TEST_F(FormatCacheTest, TimeBeforeTheEpochIsUnknownAndNotCached) {
  const std::string deck = write(root() / "old.html", kKestrovaDeck);
  set_mtime(deck, -86400);
  if (mtime_of(deck) >= 0) GTEST_SKIP() << "the file system keeps no times before 1970";
  FormatCache cache;
  EXPECT_EQ(detect_format_cached(deck, cache), "unknown");
  EXPECT_TRUE(cache.empty());
}

// The written form is JSON indented by two spaces, with escaped keys and seconds up to the largest
// std::uint64_t. Reading it back gives an equal cache.
TEST(FormatCacheText, PrettyFormAndRoundTrip) {
  EXPECT_EQ(format_cache_text({}), "{}");
  EXPECT_EQ(
      format_cache_text({{"/a \"b\".html", {"kestrova", 5}}}),
      "{\n  \"/a \\\"b\\\".html\": {\n    \"format\": \"kestrova\",\n    \"mtime\": 5\n  }\n}");
  const FormatCache cache = {{"/a.html", {"kestrova", 1}},
                             {"/b.html", {"unknown", 18446744073709551615u}},
                             {"/\xc3\xa9.htm", {"tessarine", 0}}};
  EXPECT_EQ(read_format_cache(format_cache_text(cache)), cache);
}

// Reading is all or nothing: any damaged entry fails the whole text rather than being skipped.
// Member order is free and unknown members are ignored, but format and mtime are both required.
// mtime must be a non-negative integer that fits std::uint64_t, and duplicate keys, invalid UTF-8
// or trailing text reject the text anywhere, even inside ignored members.
TEST(FormatCacheText, DamagedFormsAreRefusedWhole) {
  const char* good = R"({"/a.html": {"format": "kestrova", "mtime": 5}})";
  ASSERT_TRUE(read_format_cache(good));
  EXPECT_EQ(read_format_cache(R"({"/a.html": {"mtime": 5, "format": "kestrova", "size": 1}})"),
            (FormatCache{{"/a.html", {"kestrova", 5}}}));
  EXPECT_EQ(read_format_cache(" {} \n"), FormatCache{});
  // Unknown members of an entry may hold anything, nested containers included.
  EXPECT_EQ(read_format_cache(R"({"/a.html": {"x": [1, {"y": [[]], "z": null}], "format": "k",)"
                              R"( "w": {"format": 1, "mtime": "s"}, "mtime": 0, "v": -2.5}})"),
            (FormatCache{{"/a.html", {"k", 0}}}));
  const char* damaged[] = {
      R"({"/a.html": {"format": "kestrova", "mtime": 5}} x)",
      R"({"/a.html": {"format": "kestrova", "mtime": 5}} {})",
      R"({"/a.html": {"format": "kestrova"}, "/b.html": {"format": "unknown", "mtime": 1}})",
      R"({"/a.html": {"mtime": 5}})",
      R"({"/a.html": {"format": "kestrova", "mtime": -1}})",
      R"({"/a.html": {"format": "kestrova", "mtime": 5.5}})",
      R"({"/a.html": {"format": "kestrova", "mtime": "5"}})",
      R"({"/a.html": {"format": null, "mtime": 5}})",
      R"({"/a.html": {"format": "kestrova", "mtime": 5, "mtime": 6}})",
      R"({"/a.html": {"format": "kestrova", "mtime": 5}, "/a.html": {"format": "unknown", "mtime": 5}})",
      R"({"/a.html": "kestrova"})",
      R"({"/a.html": ["kestrova", 5]})",
      R"({"/a.html": {"format": ["kestrova"], "mtime": 5}})",
      R"({"/a.html": {"format": "kestrova", "mtime": {}}})",
      R"({"/a.html": {"format": "kestrova", "mtime": 5, "x": {"y": 1, "y": 2}}})",
      R"({"/a.html": {"format": "kestrova", "mtime": 5, "x": [{"y": 1, "y": 2}]}})",
      R"({"/a.html": {"format": "kestrova", "mtime": 5, "x": 1, "x": 2}})",
      "{\"/a.html\": {\"format\": \"kestrova\", \"mtime\": 5, \"x\": \"\xff\"}}",
      R"({"/a.html": {"format": "kestrova", "mtime": 18446744073709551616}})",
      R"(5)",
      R"("text")",
      R"([])",
      R"(null)",
      "",
      "{",
  };
  for (const char* text : damaged) EXPECT_FALSE(read_format_cache(text)) << text;
}

// A file that fails to read, or a folder in its place, loads as an empty cache rather than an
// error, and the next save writes over a damaged file.
TEST_F(FormatCacheTest, DamagedFileLoadsEmptyAndIsReplacedBySave) {
  const std::string files[] = {
      R"({"/a.html": {"format": "kestrova", "mtime": 5}} trailing)",
      R"({"/a.html": {"format": "kestrova"}})",
      "{\"/\xff.html\": {\"format\": \"kestrova\", \"mtime\": 5}}",
  };
  for (const std::string& text : files) {
    write_data("format_cache.json", text);
    EXPECT_TRUE(load_format_cache().empty()) << text;
  }
  // The folder standing in for the file is removed before the save, so the overwrite check runs
  // against a damaged regular file.
  fs::remove(data() / "format_cache.json");
  fs::create_directories(data() / "format_cache.json");
  EXPECT_TRUE(load_format_cache().empty());
  fs::remove(data() / "format_cache.json");

  write_data("format_cache.json", files[0]);
  save_format_cache({{"/b.html", {"unknown", 7}}});
  EXPECT_EQ(load_format_cache(), (FormatCache{{"/b.html", {"unknown", 7}}}));
}

// With no data folder, saving leaves the home folder empty, and a later load finds nothing.
TEST_F(FormatCacheTest, SavingNeverCreatesTheDataFolder) {
  save_format_cache({{"/b.html", {"unknown", 7}}});
  EXPECT_FALSE(fs::exists(data()));
  EXPECT_TRUE(fs::is_empty(home()));
  EXPECT_TRUE(load_format_cache().empty());
}

}  // namespace
}  // namespace kestrova::library::testing
