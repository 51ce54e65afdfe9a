// The watched-folder scan: which entries become rows, their fields and order, and the format cache
// it shares with the recent list.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "library/format_cache.hpp"
#include "library/recent.hpp"
#include "library/recent_file.hpp"
#include "library/scan.hpp"
#include "library_fixture.hpp"
#include "util/json.hpp"
#include "util/timestamp.hpp"

namespace kestrova::library::testing {
namespace {

namespace fs = std::filesystem;

// Keeps each row's name, in order.
std::vector<std::string> names_of(const std::vector<RecentFile>& rows) {
  std::vector<std::string> out;
  for (const RecentFile& r : rows) out.push_back(r.name);
  return out;
}

// Rows sort newest first by plain byte comparison of the time text. A text starting 10000 sorts
// below those starting 2026, because 1 is below 2. Equal texts a, c and f keep their input order,
// and empty times go last in input order.
TEST(SortNewestFirst, StableWithEmptyTimesLast) {
  auto row = [](const char* name, const char* time) {
    return RecentFile{name, name, time, 0, std::nullopt};
  };
  std::vector<RecentFile> rows = {
      row("e1", ""),
      row("a", "2026-01-01T00:00:00Z"),
      row("b", "2026-03-01T00:00:00Z"),
      row("c", "2026-01-01T00:00:00Z"),
      row("e2", ""),
      row("d", "10000-01-01T00:00:00Z"),  // byte-wise, as the texts compare
      row("f", "2026-01-01T00:00:00Z"),
  };
  sort_newest_first(rows);
  EXPECT_EQ(names_of(rows), (std::vector<std::string>{"b", "a", "c", "f", "d", "e1", "e2"}));
}

class ScanTest : public LibraryTest {
 protected:
  // Writes folders.json as a JSON array of the given folder strings, in the given order, replacing
  // any earlier list.
  void watch(const std::vector<std::string>& folders) const {
    boost::json::array array;
    for (const std::string& f : folders) array.emplace_back(f);
    write_data("folders.json", util::to_json(array));
  }
};

TEST_F(ScanTest, ListsDecksDirectlyInTheFolder) {
  // Only files directly inside the folder with the right extension become rows; links are followed
  // to their targets.
  const fs::path folder = root() / "Decks";
  const fs::path outside = root() / "outside";
  write(folder / "a.html", kKestrovaDeck);
  write(folder / "b.HTML", kKestrovaDeck);
  write(folder / "c.htm", kTessarineDeck);
  write(folder / "d.txt", kKestrovaDeck);
  write(folder / ".html", kKestrovaDeck);
  write(folder / "e.html" / "inner.html", kKestrovaDeck);  // a folder named like a deck
  write(folder / "sub" / "deep.html", kKestrovaDeck);
  write(outside / "target.txt", kUnknownDeck);
  make_dir(outside / "folder");
  fs::create_symlink(outside / "target.txt", folder / "linked.html");
  fs::create_symlink(outside / "nothing", folder / "dangling.html");
  fs::create_symlink(outside / "folder", folder / "dirlink.html");
  watch({folder.string()});
  set_mtime(folder / "a.html", 1772357400);
  set_mtime(folder / "c.htm", 1772357500);
  set_mtime(outside / "target.txt", 1772357300);

  const std::vector<RecentFile> rows = scan_watched_folders();
  const std::string dir = folder.string();
  // No row comes from b.HTML with its upper-case extension, d.txt, the bare .html, the folder
  // e.html, sub's deeper file or the dangling and directory links. Rows carry slide count 0, a
  // format read from content and the file time. c.htm is 100 seconds after a.html and the link has
  // its target's time 100 seconds before, hence c, a, linked.
  EXPECT_EQ(rows, (std::vector<RecentFile>{
                      {dir + "/c.htm", "c.htm", "2026-03-01T09:31:40Z", 0, "tessarine"},
                      {dir + "/a.html", "a.html", "2026-03-01T09:30:00Z", 0, "kestrova"},
                      {dir + "/linked.html", "linked.html", "2026-03-01T09:28:20Z", 0, "unknown"},
                  }));
}

TEST_F(ScanTest, FoldersInListOrderWithoutDeduplication) {
  const fs::path one = root() / "one";
  write(one / "x.html", kKestrovaDeck);
  write(work() / "rel" / "y.html", kUnknownDeck);
  set_mtime(one / "x.html", 2000);
  set_mtime(work() / "rel" / "y.html", 1000);
  // The list holds one, a missing folder, a relative folder, one again with a slash, and a file.
  // The missing folder and the file add nothing. One with a slash gives the same path as one, and
  // the relative folder's rows keep the relative path.
  watch({one.string(), (root() / "missing").string(), "rel", one.string() + "/",
         (one / "x.html").string()});
  const std::vector<RecentFile> rows = scan_watched_folders();
  std::vector<std::string> paths;
  for (const RecentFile& r : rows) paths.push_back(r.path);
  // Rows are then sorted by time, so both copies of x at 2000 come before y at 1000.
  EXPECT_EQ(paths, (std::vector<std::string>{(one / "x.html").string(), (one / "x.html").string(),
                                             "rel/y.html"}));
}

TEST_F(ScanTest, EqualTimesKeepTheListingOrder) {
  const fs::path folder = root() / "same";
  for (const char* n : {"p.html", "q.html", "r.html", "s.html", "t.html", "u.html", "v.html"}) {
    write(folder / n, kKestrovaDeck);
    set_mtime(folder / n, 5000);
  }
  write(folder / "newest.html", kKestrovaDeck);
  set_mtime(folder / "newest.html", 9000);
  write(folder / "oldest.html", kKestrovaDeck);
  set_mtime(folder / "oldest.html", 1000);
  watch({folder.string()});
  // The seven ties must appear in the order directory_iterator lists them, between the newest and
  // the oldest deck.
  std::vector<std::string> expected = {"newest.html"};
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename();
    if (name != "newest.html" && name != "oldest.html") expected.push_back(name);
  }
  expected.push_back("oldest.html");
  EXPECT_EQ(names_of(scan_watched_folders()), expected);
}

TEST_F(ScanTest, TimeBeforeTheEpochSortsLastWithNoText) {
  const fs::path folder = root() / "times";
  write(folder / "old.html", kKestrovaDeck);
  write(folder / "new.html", kKestrovaDeck);
  // Some filesystems cannot store a time before 1970, and the check below skips the test there.
  set_mtime(folder / "old.html", -100);
  if (mtime_of(folder / "old.html") >= 0) GTEST_SKIP() << "no times before 1970 here";
  set_mtime(folder / "new.html", 0);
  watch({folder.string()});
  const std::vector<RecentFile> rows = scan_watched_folders();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "new.html");
  // Time 0 gives the epoch text. The negative time gives empty text, sorts last, and its row
  // answers unknown despite the deck content.
  EXPECT_EQ(rows[0].last_opened, "1970-01-01T00:00:00Z");
  EXPECT_EQ(rows[1].name, "old.html");
  EXPECT_EQ(rows[1].last_opened, "");
  EXPECT_EQ(rows[1].format, "unknown");
}

TEST_F(ScanTest, NamesThatAreNotUtf8AreReplaced) {
  const fs::path folder = root() / "bytes";
  // A file name holding a byte that is not valid UTF-8.
  write(folder / "caf\xe9.html", kKestrovaDeck);
  watch({folder.string()});
  const std::vector<RecentFile> rows = scan_watched_folders();
  ASSERT_EQ(rows.size(), 1u);
  // Name and path both carry the replacement text instead of the original byte.
  EXPECT_EQ(rows[0].name, "caf\xef\xbf\xbd.html");
  EXPECT_EQ(rows[0].path, folder.string() + "/caf\xef\xbf\xbd.html");
  EXPECT_EQ(rows[0].format, "unknown");  // the replaced name names no file
}

TEST_F(ScanTest, NothingToScan) {
  EXPECT_TRUE(scan_watched_folders().empty());  // no list, no samples
  watch({(root() / "missing").string()});
  EXPECT_TRUE(scan_watched_folders().empty());
  EXPECT_FALSE(fs::exists(data() / "format_cache.json"));  // no rows, no save
  // A damaged folders.json also yields no rows rather than an error.
  write_data("folders.json", "damaged");
  EXPECT_TRUE(scan_watched_folders().empty());
}

TEST_F(ScanTest, SeedsAndScansTheSampleFolder) {
  // With no folders.json, a samples folder in the working folder is recorded as a watched folder
  // and scanned at once, its path made canonical.
  write(work() / "samples" / "sample.html", kKestrovaDeck);
  const std::vector<RecentFile> rows = scan_watched_folders();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].path, fs::canonical(work() / "samples").string() + "/sample.html");
  EXPECT_TRUE(fs::exists(data() / "folders.json"));
}

TEST_F(ScanTest, SharesTheFormatCacheWithTheRecentList) {
  const fs::path folder = root() / "shared";
  const std::string deck = write(folder / "deck.html", kKestrovaDeck);
  set_mtime(deck, 1772357400);
  watch({folder.string()});
  ASSERT_EQ(scan_watched_folders().at(0).format, "kestrova");
  // The cache maps a deck's path to its format and its modification time in whole seconds.
  EXPECT_EQ(load_format_cache(), (FormatCache{{deck, {"kestrova", 1772357400}}}));

  // Replaced within the same second: both lists answer the cached format without reading.
  write(deck, kTessarineDeck);
  // Restoring the same second makes the cached entry look current. Both answers keep the old
  // format even though the content is now the other format's deck.
  set_mtime(deck, 1772357400);
  ASSERT_TRUE(add_recent_file(deck, 3));
  EXPECT_EQ(get_recent_files()->at(0).format, "kestrova");
  EXPECT_EQ(scan_watched_folders().at(0).format, "kestrova");

  // A new second is seen by both.
  set_mtime(deck, 1772357401);
  EXPECT_EQ(get_recent_files()->at(0).format, "tessarine");
  EXPECT_EQ(scan_watched_folders().at(0).format, "tessarine");
  // The re-read also stores the new second in the cache.
  EXPECT_EQ(load_format_cache().at(deck).mtime, 1772357401u);
}

// A kernel file linked in as a deck, as an unpacked archive can carry it: a "regular file" whose
// size reads as 0 and whose content runs to hundreds of gigabytes. The scan lists it as an
// unknown deck, quickly and within a memory limit the whole content would break.
TEST_F(ScanTest, AKernelFileLinkedAsADeckIsListedUnknown) {
  const fs::path folder = root() / "unpacked";
  const std::string deck = write(folder / "deck.html", kKestrovaDeck);
  // /proc/self/pagemap is a Linux kernel file; the link gives it a deck name in the watched
  // folder.
  fs::create_symlink("/proc/self/pagemap", folder / "talk.html");
  set_mtime(deck, 1000000000);
  watch({folder.string()});

  const auto started = std::chrono::steady_clock::now();
  // 2 << 30 bytes is 2 GiB, a limit that reading the whole kernel file would exceed.
  const std::string listed = test::in_child_with_memory_limit(std::size_t{2} << 30, [] {
    return util::to_json(recent_files_json(scan_watched_folders()));
  });
  // The scan and its JSON text must be done within 2 seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  auto rows = util::parse_json(listed);
  ASSERT_TRUE(rows && rows->is_array()) << listed;
  // Both entries are listed, the kernel file included.
  ASSERT_EQ(rows->as_array().size(), 2u) << listed;
  // The link has the kernel file's time, about now; the deck's time is long before.
  const auto field = [&](std::size_t row, const char* key) {
    return std::string(rows->as_array()[row].at(key).as_string());
  };
  EXPECT_EQ(field(0, "path"), (folder / "talk.html").string());
  EXPECT_EQ(field(0, "format"), "unknown");
  EXPECT_EQ(field(1, "path"), deck);
  EXPECT_EQ(field(1, "format"), "kestrova");
}

}  // namespace
}  // namespace kestrova::library::testing
