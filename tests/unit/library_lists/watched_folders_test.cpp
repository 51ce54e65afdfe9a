// The watched-folder list: first-run seeding, the normalisation of typed folders, the directory
// check, and removal with the pruning of recent entries under the folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "library/recent.hpp"
#include "library/watched_folders.hpp"
#include "library_fixture.hpp"

namespace kestrova::library::testing {
namespace {

namespace fs = std::filesystem;

// Builds the exact text expected in folders.json: "[]" for an empty list, otherwise each item
// quoted on its own line behind two spaces, with a comma before every item but the first and the
// closing bracket on its own line. For {"/a","/b"} it gives "[\n  \"/a\",\n  \"/b\"\n]". Items go
// in unescaped, so it only matches the stored text for paths without quotes or backslashes.
std::string pretty_list(const std::vector<std::string>& items) {
  if (items.empty()) return "[]";
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    // The index picks the separator: item 0 gets a bare line break, every later item a comma and
    // then the line break.
    out += (i ? ",\n  \"" : "\n  \"") + items[i] + "\"";
  }
  return out + "\n]";
}

// Gives the paths of the recent list in its stored order. A failed read yields an empty vector, so
// a caller cannot tell an unreadable list from an empty one.
std::vector<std::string> recent_paths() {
  auto list = get_recent_files();
  std::vector<std::string> out;
  if (list) {
    for (const RecentFile& f : *list) out.push_back(f.path);
  }
  return out;
}

// The home folder is passed in rather than read from the environment, so every "~" case has a
// fixed expected result.
TEST(NormalizeWatchedFolder, Table) {
  const std::optional<fs::path> home = fs::path("/home/me");
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"/Users/me/Decks", "/Users/me/Decks"},
      {"  ~/Decks/  ", "/home/me/Decks"},
      {"\t\n~/Decks\r\n", "/home/me/Decks"},
      {"\xc2\xa0\xe3\x80\x80/d\xe2\x80\xa8", "/d"},  // no-break, ideographic, line separator
      {"\xc3\xa9/d\xc3\xa9", "\xc3\xa9/d\xc3\xa9"},  // letters are no white space
      {"file:///Users/me/Decks", "/Users/me/Decks"},
      {"file:///Users/me/Decks/", "/Users/me/Decks"},
      {"\\Users\\me\\Decks\\", "/Users/me/Decks"},
      {"file://\\Users\\me\\Decks", "/Users/me/Decks"},
      {"FILE:///Users/me", "FILE:///Users/me"},  // the prefix is case-sensitive
      {"file:///My%20Decks", "/My%20Decks"},     // escapes are not decoded
      {"/", "/"},
      {"\\", "/"},
      {"file:///", "/"},
      {"/d//", "/d/"},
      {"C:/", "C:/"},
      {"C:\\", "C:/"},
      {"/x/a:/", "/x/a:/"},
      {"~", "/home/me/"},
      {"~/", "/home/me/"},
      {" ~ ", "/home/me/"},
      {"~/x", "/home/me/x"},
      {"~//x", "/x"},  // an absolute rest replaces the home folder
      {"~\\x", "/home/me/x"},
      {"~x", "~x"},
      {"~user/x", "~user/x"},
      {"/d/~/x", "/d/~/x"},
      {"file://~/x", "/home/me/x"},
      {"samples", "samples"},
      {"./samples/", "./samples"},
      {"", ""},
      {"   ", ""},
  };
  // The typed text is printed inside brackets so that leading and trailing white space shows in a
  // failure message.
  for (const auto& c : cases) {
    EXPECT_EQ(normalize_watched_folder(c.typed, home), c.stored) << "[" << c.typed << "]";
  }
  // Without a home folder "~" stays as typed.
  EXPECT_EQ(normalize_watched_folder("~/Decks/", std::nullopt), "~/Decks");
  // A home folder written with a trailing "/" is joined without doubling it.
  EXPECT_EQ(normalize_watched_folder("~/x", fs::path("/home/me/")), "/home/me/x");
}

// recent_prefix_of turns a folder into the prefix an entry must start with, and lies_under reads
// the entry with its backslashes as "/". The trailing "/" in the prefix is why "/u/Decks2/c.html"
// and the folder path "/u/Decks" itself do not match. The comparison is case-sensitive. An empty
// folder matches "/a.html" but not the relative "a.html".
TEST(RecentPrefix, Table) {
  const struct {
    const char* folder;
    const char* path;
    bool under;
  } cases[] = {
      {"/u/Decks", "/u/Decks/a.html", true},
      {"/u/Decks", "/u/Decks/old/b.html", true},
      {"/u/Decks", "/u/Decks2/c.html", false},
      {"/u/Decks", "/u/Decks", false},
      {"/u/Decks", "/u/decks/a.html", false},
      {"/u/Decks/", "/u/Decks/a.html", true},
      {"/u/Decks/", "/u/Decks2/a.html", false},
      {"/u/Decks", "\\u\\Decks\\a.html", true},  // the entry's backslashes read as "/"
      {"C:\\Decks", "C:\\Decks\\a.html", true},
      {"C:\\Decks", "C:/Decks/a.html", true},
      // A folder ending in a backslash is taken exactly as given, so only an entry that reads
      // the same after its backslashes become "/" can match.
      {"C:\\Decks\\", "C:\\Decks\\a.html", false},
      {"C:/Decks\\", "C:/Decks\\a.html", false},
      {"/", "/a.html", true},
      {"", "/a.html", true},
      {"", "a.html", false},
  };
  // Each case builds the prefix from the folder first and then tests the path against it, the same
  // order the removal code is checked for below.
  for (const auto& c : cases) {
    EXPECT_EQ(lies_under(c.path, recent_prefix_of(c.folder)), c.under)
        << c.folder << " / " << c.path;
  }
  // A folder without a trailing separator has its backslashes turned into "/" and gets a "/"
  // added: "C:\Decks" becomes "C:/Decks/".
  EXPECT_EQ(recent_prefix_of("C:\\Decks"), "C:/Decks/");
  // With a trailing backslash the folder is returned unchanged. An entry normalised to
  // "C:/Decks/a.html" therefore never starts with "C:\Decks\", which is why the two such cases
  // above are false.
  EXPECT_EQ(recent_prefix_of("C:\\Decks\\"), "C:\\Decks\\");
}

// Adds nothing to LibraryTest; it exists so these cases share one fixture name.
class WatchedFoldersTest : public LibraryTest {};

// With no folders.json, the first read looks for a "samples" folder under work(), stores its
// canonical path, and writes the file in the pretty form. Once the file exists, even an empty list
// is returned as it is and no seeding happens again.
TEST_F(WatchedFoldersTest, SeedsFromTheSampleFolderOnce) {
  make_dir(work() / "samples");
  auto folders = get_watched_folders();
  ASSERT_TRUE(folders);
  // The expectation is resolved the same way the stored seed is, so it matches even when the
  // scratch path goes through a link.
  const std::string sample = fs::canonical(work() / "samples").string();
  EXPECT_EQ(*folders, std::vector<std::string>{sample});
  EXPECT_EQ(read_data("folders.json"), pretty_list({sample}));

  // Once the file exists it is only read, even when it holds an empty list.
  write_data("folders.json", "[]");
  folders = get_watched_folders();
  ASSERT_TRUE(folders);
  EXPECT_TRUE(folders->empty());
}

// When work() has no samples folder, root()/samples is the next place tried, and it is stored when
// found there.
TEST_F(WatchedFoldersTest, SeedingTriesTheParentFolderSecond) {
  make_dir(root() / "samples");
  auto folders = get_watched_folders();
  ASSERT_TRUE(folders);
  EXPECT_EQ(*folders, std::vector<std::string>{(root() / "samples").string()});
}

// The link under work() is followed and the real folder is stored, not the link's own path.
TEST_F(WatchedFoldersTest, SampleFolderFoundThroughALinkIsStoredCanonical) {
  make_dir(root() / "real-samples");
  fs::create_symlink(root() / "real-samples", work() / "samples");
  auto folders = get_watched_folders();
  ASSERT_TRUE(folders);
  EXPECT_EQ(*folders, std::vector<std::string>{(root() / "real-samples").string()});
}

// A regular file named "samples" is not taken as a seed. The result is an empty list, nothing is
// written, and the data folder is never created, however often the list is read.
TEST_F(WatchedFoldersTest, NoSampleFolderMeansNoFile) {
  write(work() / "samples", "a file, not a folder");
  for (int i = 0; i < 2; ++i) {
    auto folders = get_watched_folders();
    ASSERT_TRUE(folders);
    EXPECT_TRUE(folders->empty());
  }
  EXPECT_FALSE(fs::exists(data()));

  // The probe is repeated until a file exists.
  fs::remove(work() / "samples");
  make_dir(work() / "samples");
  EXPECT_EQ(get_watched_folders()->size(), 1u);
}

// Structural and syntax faults (a non-string element, an object, trailing text, an unclosed array,
// empty text) fail as parse errors. The last case fails at reading instead.
TEST_F(WatchedFoldersTest, DamagedOrUnreadableFile) {
  const struct {
    std::string text;
    const char* prefix;
  } cases[] = {
      {"[1]", "Failed to parse folders file: "},
      {"{}", "Failed to parse folders file: "},
      {"[\"/a\"] x", "Failed to parse folders file: "},
      {"[\"/a\", \"/a\"", "Failed to parse folders file: "},
      {"", "Failed to parse folders file: "},
      {"[\"/\xff\"]", "Failed to read folders file: "},
  };
  for (const auto& c : cases) {
    write_data("folders.json", c.text);
    auto folders = get_watched_folders();
    ASSERT_FALSE(folders) << c.text;
    EXPECT_TRUE(folders.error().text.starts_with(c.prefix)) << folders.error().text;
    // A failed read leaves the damaged file byte for byte as it was, so nothing the user had is
    // lost.
    EXPECT_EQ(read_data("folders.json"), c.text);
  }
  fs::remove(data() / "folders.json");
  // A directory in place of the file fails at reading, and the error carries the operating
  // system's own message.
  make_dir(data() / "folders.json");
  auto folders = get_watched_folders();
  ASSERT_FALSE(folders);
  EXPECT_EQ(folders.error().text, "Failed to read folders file: Is a directory (os error 21)");
}

TEST_F(WatchedFoldersTest, AddStoresTheNormalisedFolder) {
  const std::string decks = make_dir(home() / "Decks");
  const std::string other = make_dir(root() / "Other");
  const std::string drive = make_dir(root() / "Drive:");
  make_dir(work() / "samples");
  // For example "/r/Other" becomes "\r\Other\", which normalises back to "/r/Other".
  std::string backslashed = other + "\\";
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  const struct {
    std::string typed;
    std::string stored;
  } cases[] = {
      {"  ~/Decks/  ", decks},
      {"file://" + other, other},
      {backslashed, other},
      {"file://" + drive + "/", drive + "/"},  // ends in ":/": kept
      {"~", home().string() + "/"},
      {"~//" + other.substr(1), other},
      {"samples", "samples"},  // relative, as typed
      {"/", "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    write_data("folders.json", "[]");
    ASSERT_TRUE(add_watched_folder(c.typed));
    EXPECT_EQ(*get_watched_folders(), std::vector<std::string>{c.stored});
  }
}

TEST_F(WatchedFoldersTest, AddRefusesWhatIsNoDirectory) {
  write_data("folders.json", "[\"/kept\"]");
  const std::string file = write(root() / "file.html", kKestrovaDeck);
  make_dir(root() / "My Decks");
  const std::string typed[] = {
      "  " + (root() / "missing").string() + "  ",
      file,
      "file://" + (root() / "My%20Decks").string(),
      "~x",
      "",
      "   ",
      root().string() + std::string(1, '\0') + "x",
  };
  for (const std::string& t : typed) {
    auto added = add_watched_folder(t);
    ASSERT_FALSE(added) << t;
    EXPECT_EQ(added.error().text, "'" + t + "' is not a valid directory");
    EXPECT_EQ(read_data("folders.json"), "[\"/kept\"]");
  }
}

// Adding a folder that is already listed appends nothing, but the file is still rewritten in the
// pretty form. A link is stored as typed, not resolved, unlike the seed, so "a" and "a-link" both
// end up listed.
TEST_F(WatchedFoldersTest, AddAppendsOnceAndAlwaysRewrites) {
  const std::string a = make_dir(root() / "a");
  const std::string b = make_dir(root() / "b");
  fs::create_symlink(a, root() / "a-link");
  write_data("folders.json", "[\"" + a + "\"]");
  ASSERT_TRUE(add_watched_folder(a));
  EXPECT_EQ(read_data("folders.json"), pretty_list({a}));  // rewritten in the pretty form
  ASSERT_TRUE(add_watched_folder(b + "/"));
  ASSERT_TRUE(add_watched_folder((root() / "a-link").string()));
  EXPECT_EQ(*get_watched_folders(), (std::vector<std::string>{a, b, (root() / "a-link").string()}));
}

// On a fresh install the add first seeds the list, so the sample folder comes before the added
// one.
TEST_F(WatchedFoldersTest, FirstAddOnAFreshInstallKeepsTheSeed) {
  make_dir(work() / "samples");
  const std::string mine = make_dir(root() / "mine");
  ASSERT_TRUE(add_watched_folder(mine));
  EXPECT_EQ(*get_watched_folders(),
            (std::vector<std::string>{fs::canonical(work() / "samples").string(), mine}));
}

// Unlike get_watched_folders, an add over an unreadable list does not fail. It replaces the list
// with just the new folder.
TEST_F(WatchedFoldersTest, AddReplacesADamagedList) {
  const std::string mine = make_dir(root() / "mine");
  for (const std::string text : {"[1]", "not json"}) {
    write_data("folders.json", text);
    ASSERT_TRUE(add_watched_folder(mine));
    EXPECT_EQ(read_data("folders.json"), pretty_list({mine}));
  }
}

// The data folder does not exist yet; the add creates it before writing.
TEST_F(WatchedFoldersTest, AddCreatesTheDataFolder) {
  const std::string mine = make_dir(root() / "mine");
  ASSERT_TRUE(add_watched_folder(mine));
  EXPECT_EQ(read_data("folders.json"), pretty_list({mine}));
}

// The folder appears twice and every copy goes. Recent entries strictly under it are pruned, while
// the folder path itself, a sibling sharing its name as a prefix, and a URL stay. The recent list
// reads newest first, so the survivors come back in reverse order of adding.
TEST_F(WatchedFoldersTest, RemoveDropsTheFolderAndPrunesRecentEntries) {
  const std::string decks = (root() / "Decks").string();
  write_data("folders.json", pretty_list({decks, "/other", decks}));
  for (const std::string& p :
       std::vector<std::string>{decks + "2/c.html", decks + "/old/b.html",
                                "https://example.com/x.html", decks + "/a.html", decks}) {
    ASSERT_TRUE(add_recent_file(p, 1));
  }
  ASSERT_TRUE(remove_watched_folder(decks));
  EXPECT_EQ(read_data("folders.json"), pretty_list({"/other"}));
  EXPECT_EQ(recent_paths(),
            (std::vector<std::string>{decks, "https://example.com/x.html", decks + "2/c.html"}));
}

// Removing a folder that is not listed still succeeds, rewrites the list in the pretty form and
// prunes entries under it. The trailing "/" on "/gone/" still matches "/gone/a.html".
TEST_F(WatchedFoldersTest, RemoveOfAnUnlistedFolderStillRewritesAndPrunes) {
  write_data("folders.json", "[\"/other\"]");
  ASSERT_TRUE(add_recent_file("/gone/a.html", 1));
  ASSERT_TRUE(add_recent_file("/kept/b.html", 1));
  ASSERT_TRUE(remove_watched_folder("/gone/"));
  EXPECT_EQ(read_data("folders.json"), pretty_list({"/other"}));
  EXPECT_EQ(recent_paths(), std::vector<std::string>{"/kept/b.html"});
}

// Nothing lies under "/gone", so recent.json is not rewritten and keeps its compact form.
TEST_F(WatchedFoldersTest, RemoveRewritesRecentFilesOnlyWhenSomethingWasDropped) {
  write_data("folders.json", "[]");
  const std::string compact =
      R"([{"path":"/kept/b.html","name":"b.html","last_opened":"t","slide_count":1}])";
  write_data("recent.json", compact);
  ASSERT_TRUE(remove_watched_folder("/gone"));
  EXPECT_EQ(read_data("recent.json"), compact);
}

// Failures while pruning never fail the removal. An unparsable recent.json, or one whose entries
// lack fields, is left as it was, while folders.json is still updated.
TEST_F(WatchedFoldersTest, PruningIsBestEffort) {
  write_data("folders.json", "[\"/gone\"]");
  for (const std::string damaged : {"not json", "[{\"path\":\"/gone/a.html\"}]"}) {
    write_data("recent.json", damaged);
    ASSERT_TRUE(remove_watched_folder("/gone"));
    EXPECT_EQ(read_data("recent.json"), damaged);
    EXPECT_EQ(read_data("folders.json"), "[]");
  }
  fs::remove(data() / "recent.json");
  // A directory where recent.json belongs does not stop the removal either.
  make_dir(data() / "recent.json");
  EXPECT_TRUE(remove_watched_folder("/gone"));
  fs::remove(data() / "recent.json");
  // With no recent.json, removal creates none.
  EXPECT_TRUE(remove_watched_folder("/gone"));
  EXPECT_FALSE(fs::exists(data() / "recent.json"));
}

// A list that cannot be parsed is replaced by an empty one instead of failing the removal.
TEST_F(WatchedFoldersTest, RemoveReplacesADamagedList) {
  write_data("folders.json", "{\"not\": \"a list\"}");
  ASSERT_TRUE(remove_watched_folder("/a"));
  EXPECT_EQ(read_data("folders.json"), "[]");
}

// Removal compares folder text exactly, so "/a/" removes only the "/a/" entry and "/a" stays.
TEST_F(WatchedFoldersTest, RemoveTakesTheFolderExactlyAsGiven) {
  write_data("folders.json", pretty_list({"/a", "/a/"}));
  ASSERT_TRUE(remove_watched_folder("/a/"));
  EXPECT_EQ(*get_watched_folders(), std::vector<std::string>{"/a"});
}

// Like every first write, this one creates the data folder first.
TEST_F(WatchedFoldersTest, RemoveOnAFreshInstallWritesAnEmptyList) {
  // Only folders.json appears in the new data folder; no recent.json is created.
  ASSERT_TRUE(remove_watched_folder("/a"));
  EXPECT_EQ(read_data("folders.json"), "[]");
  EXPECT_EQ(data_file_names(), std::vector<std::string>{"folders.json"});
}

}  // namespace
}  // namespace kestrova::library::testing
