// The recent-files list: its rules (order, cap, de-duplication, names), its stored form, and how
// each command treats a missing, damaged or unreadable recent.json.
#include <gtest/gtest.h>

#include <filesystem>

#include "library/format_cache.hpp"
#include "library/recent.hpp"
#include "library_fixture.hpp"

namespace kestrova::library::testing {
namespace {

namespace fs = std::filesystem;

// Keeps only each entry's path, in list order, so a test can compare the whole order in one
// expression.
std::vector<std::string> paths_of(const std::vector<RecentFile>& list) {
  std::vector<std::string> out;
  for (const RecentFile& f : list) out.push_back(f.path);
  return out;
}

// The time is fixed, there is no format, and the name comes from recent_file_name. So two entries
// built with the same path and slide count compare equal, which the move-to-front check relies on.
RecentFile entry(const std::string& path, std::uint64_t slides = 1) {
  return RecentFile{path, recent_file_name(path), "2026-03-01T09:30:00Z", slides, std::nullopt};
}

// The name is the last path segment after trailing separators and "." segments are dropped. A URL
// keeps its query and a bare host names itself. Text made only of separators or dots, or ending in
// "..", comes back unchanged.
TEST(RecentFileName, Table) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"/Users/me/Decks/deck.html", "deck.html"},
      {"deck.html", "deck.html"},
      {"https://example.com/decks/deck.html", "deck.html"},
      {"https://example.com/decks/deck.html?v=2&x=1", "deck.html?v=2&x=1"},
      {"https://example.com", "example.com"},
      {"https://example.com/", "example.com"},
      {"/", "/"},
      {"//", "//"},
      {"", ""},
      {"/a/deck.html/", "deck.html"},
      {"/a/deck.html//", "deck.html"},
      {"/a/deck.html/.", "deck.html"},
      {"/a/deck.html/./", "deck.html"},
      {"/a/./deck.html", "deck.html"},
      {"/a//deck.html", "deck.html"},
      {"/a/..", "/a/.."},
      {"..", ".."},
      {"/a/../b.html", "b.html"},
      {".", "."},
      {"./", "./"},
      {"C:\\Decks\\deck.html", "C:\\Decks\\deck.html"},  // a backslash separates nothing here
  };
  for (const auto& c : cases) EXPECT_EQ(recent_file_name(c.path), c.name) << c.path;
}

TEST(PutRecentFirst, OrderDedupeAndCap) {
  std::vector<RecentFile> list;
  // Each put goes to the front. After 20 puts, /d/19.html leads and /d/0.html, put first, trails.
  for (int i = 0; i < 20; ++i) put_recent_first(list, entry("/d/" + std::to_string(i) + ".html"));
  ASSERT_EQ(list.size(), 20u);
  EXPECT_EQ(list.front().path, "/d/19.html");
  EXPECT_EQ(list.back().path, "/d/0.html");

  // An already listed path moves to the front with its new values; the list does not grow.
  put_recent_first(list, entry("/d/5.html", 42));
  ASSERT_EQ(list.size(), 20u);
  // Equality covers the whole record, so the new slide count 42 has replaced the old 1.
  EXPECT_EQ(list.front(), entry("/d/5.html", 42));
  EXPECT_EQ(std::count_if(list.begin(), list.end(),
                          [](const RecentFile& f) { return f.path == "/d/5.html"; }),
            1);

  // A 21st path drops the oldest.
  put_recent_first(list, entry("/d/new.html"));
  // After the move the back was still /d/0.html; the 21st path pushes it out, so /d/1.html is now
  // last.
  ASSERT_EQ(list.size(), 20u);
  EXPECT_EQ(list.front().path, "/d/new.html");
  EXPECT_EQ(list.back().path, "/d/1.html");

  // Exact text: letter case and spelling make other entries.
  put_recent_first(list, entry("/d/NEW.html"));
  // /d/new.html, /d/NEW.html and /d//new.html coexist. The latest put is first and the earlier
  // /d/new.html drops to third.
  put_recent_first(list, entry("/d//new.html"));
  EXPECT_EQ(paths_of(list)[0], "/d//new.html");
  EXPECT_EQ(paths_of(list)[1], "/d/NEW.html");
  EXPECT_EQ(paths_of(list)[2], "/d/new.html");
}

// full is a complete record without its closing brace, so each case can append a format field, a
// repeated key or just the brace.
TEST(ReadRecentFiles, AcceptedAndRefusedRecords) {
  const std::string full = R"({"path":"/a.html","name":"a","last_opened":"t","slide_count":2)";
  // Accepted: format absent or null (both read as none) or a string, any key order, unknown keys,
  // and whitespace around an empty array. Refused: a missing required key, a key twice, a slide
  // count that is negative, fractional, written as 2.0 or quoted, a non-string path or format, a
  // non-record element, a non-array top level, empty text, trailing text and a cut-off array.
  const struct {
    std::string text;
    bool ok;
    std::optional<std::string> format;  // of the one record, when ok
  } cases[] = {
      {"[" + full + R"(,"format":null}])", true, std::nullopt},
      {"[" + full + "}]", true, std::nullopt},
      {"[" + full + R"(,"format":"kestrova"}])", true, "kestrova"},
      {R"([{"format":"x","slide_count":2,"last_opened":"t","name":"a","path":"/a.html","extra":[1,{}]}])",
       true, "x"},
      {"[]", true, std::nullopt},
      {"  [ ]\n", true, std::nullopt},
      {R"([{"name":"a","last_opened":"t","slide_count":2}])", false, {}},
      {R"([{"path":"/a.html","last_opened":"t","slide_count":2}])", false, {}},
      {R"([{"path":"/a.html","name":"a","slide_count":2}])", false, {}},
      {R"([{"path":"/a.html","name":"a","last_opened":"t"}])", false, {}},
      {"[" + full + R"(,"path":"/b.html"}])", false, {}},  // a key twice
      {R"([{"path":"/a.html","name":"a","last_opened":"t","slide_count":-1}])", false, {}},
      {R"([{"path":"/a.html","name":"a","last_opened":"t","slide_count":1.5}])", false, {}},
      {R"([{"path":"/a.html","name":"a","last_opened":"t","slide_count":2.0}])", false, {}},
      {R"([{"path":"/a.html","name":"a","last_opened":"t","slide_count":"2"}])", false, {}},
      {R"([{"path":1,"name":"a","last_opened":"t","slide_count":2}])", false, {}},
      {"[" + full + R"(,"format":3}])", false, {}},
      {"[" + full + "}, 1]", false, {}},
      {"{}", false, {}},
      {"", false, {}},
      {"[] []", false, {}},
      {"[", false, {}},
  };
  for (const auto& c : cases) {
    auto list = read_recent_files(c.text);
    ASSERT_EQ(bool(list), c.ok) << c.text;
    // Every refusal must carry a message.
    if (!list) {
      EXPECT_FALSE(list.error().text.empty());
      continue;
    }
    // The accepted empty arrays have no record to check; every other accepted case must hold
    // exactly the one /a.html record.
    if (list->empty()) continue;
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->front(), (RecentFile{"/a.html", "a", "t", 2, c.format})) << c.text;
  }
}

class RecentTest : public LibraryTest {};

// Paths 0 to 20 are added in turn. The cap of 20 drops /decks/0.html, leaving 20 first and 1 last.
TEST_F(RecentTest, AddKeepsNewestFirstAndCapsAtTwenty) {
  for (int i = 0; i < 21; ++i) {
    ASSERT_TRUE(add_recent_file("/decks/" + std::to_string(i) + ".html", i));
  }
  auto list = get_recent_files();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 20u);
  EXPECT_EQ(list->front().path, "/decks/20.html");
  EXPECT_EQ(list->back().path, "/decks/1.html");

  // Adding a listed path again moves it to the front with the new count 99 and a name from its
  // last segment, keeping 20 entries.
  ASSERT_TRUE(add_recent_file("/decks/3.html", 99));
  list = get_recent_files();
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 20u);
  EXPECT_EQ(list->front().path, "/decks/3.html");
  EXPECT_EQ(list->front().slide_count, 99u);
  EXPECT_EQ(list->front().name, "3.html");

  // Paths compare by exact text, so the upper-case spelling becomes a second entry ahead of the
  // first.
  ASSERT_TRUE(add_recent_file("/decks/3.HTML", 1));
  list = get_recent_files();
  ASSERT_TRUE(list);
  EXPECT_EQ(list->at(0).path, "/decks/3.HTML");
  EXPECT_EQ(list->at(1).path, "/decks/3.html");
}

TEST_F(RecentTest, StoredFormIsPrettyAndExact) {
  ASSERT_TRUE(add_recent_file("/d/a.html", 3));
  ASSERT_TRUE(add_recent_file("https://example.com/x/b.html", 0));
  // Expected form: newest first, two-space indentation, keys in a fixed order, format written as
  // null, and no newline after the closing bracket.
  const std::string text = read_data("recent.json").value();
  auto list = read_recent_files(text);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  const std::string t0 = list->at(0).last_opened;
  const std::string t1 = list->at(1).last_opened;
  // A seconds-precision UTC timestamp of the form used in entry() is 20 characters long.
  EXPECT_EQ(t0.size(), 20u);
  EXPECT_EQ(text,
            "[\n"
            "  {\n"
            "    \"path\": \"https://example.com/x/b.html\",\n"
            "    \"name\": \"b.html\",\n"
            "    \"last_opened\": \"" +
                t0 +
                "\",\n"
                "    \"slide_count\": 0,\n"
                "    \"format\": null\n"
                "  },\n"
                "  {\n"
                "    \"path\": \"/d/a.html\",\n"
                "    \"name\": \"a.html\",\n"
                "    \"last_opened\": \"" +
                t1 +
                "\",\n"
                "    \"slide_count\": 3,\n"
                "    \"format\": null\n"
                "  }\n"
                "]");

  // The answer fills formats, but the stored list keeps null.
  ASSERT_TRUE(get_recent_files());
  EXPECT_EQ(read_data("recent.json"), text);

  ASSERT_TRUE(remove_recent_file("/d/a.html"));
  ASSERT_TRUE(remove_recent_file("https://example.com/x/b.html"));
  // An emptied list is stored as the two characters [] rather than deleted.
  EXPECT_EQ(read_data("recent.json"), "[]");
}

TEST_F(RecentTest, RemoveRewritesEvenWhenNothingMatches) {
  write_data("recent.json",
             R"([{"path":"/a.html","name":"a.html","last_opened":"t","slide_count":1}])");
  // /A.html differs in case from the stored /a.html, so nothing is removed. The file is still
  // rewritten in the stored form, with the absent format added as null.
  ASSERT_TRUE(remove_recent_file("/A.html"));
  EXPECT_EQ(read_data("recent.json"),
            "[\n  {\n    \"path\": \"/a.html\",\n    \"name\": \"a.html\",\n    \"last_opened\": "
            "\"t\",\n    \"slide_count\": 1,\n    \"format\": null\n  }\n]");
}

TEST_F(RecentTest, MissingListTouchesNothing) {
  // With no recent.json, an empty list is a success, and neither command creates the data folder.
  auto list = get_recent_files();
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->empty());
  EXPECT_TRUE(remove_recent_file("/a.html"));
  EXPECT_FALSE(fs::exists(data()));

  // With the folder present, still no list and no format cache come into being.
  fs::create_directories(data());
  ASSERT_TRUE(get_recent_files());
  ASSERT_TRUE(remove_recent_file("/a.html"));
  // is_empty proves that neither recent.json nor format_cache.json was written.
  EXPECT_TRUE(fs::is_empty(data()));
}

TEST_F(RecentTest, AddCreatesTheDataFolderWithItsParents) {
  ::setenv("HOME", (root() / "new" / "home").c_str(), 1);
  ASSERT_TRUE(add_recent_file("/a.html", 1));
  EXPECT_TRUE(fs::is_regular_file(root() / "new" / "home" / ".kestrova" / "recent.json"));
}

TEST_F(RecentTest, DamagedListPerCommand) {
  // A stored path with a byte that is not valid UTF-8. It fails while reading rather than while
  // parsing, hence its own message prefix.
  const std::string not_utf8 =
      "[{\"path\":\"/\xff.html\",\"name\":\"x\",\"last_opened\":\"t\",\"slide_count\":1}]";
  // Damaged texts: not JSON, wrong shapes, records with missing or invalid fields, a key twice,
  // trailing text, empty text and the non-UTF-8 bytes.
  const std::string damaged[] = {
      "not json",
      "{}",
      "[1]",
      R"([{"path":"/a.html"}])",
      R"([{"path":"/a.html","name":"a","last_opened":"t","slide_count":-1}])",
      R"([{"path":"/a.html","path":"/b.html","name":"a","last_opened":"t","slide_count":1}])",
      "[] trailing",
      "",
      not_utf8,
  };
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text);
    write_data("recent.json", text);
    auto got = get_recent_files();
    ASSERT_FALSE(got);
    const std::string prefix = text == not_utf8 ? "Failed to read recent files: stream did not"
                                                : "Failed to parse recent files: ";
    EXPECT_TRUE(got.error().text.starts_with(prefix)) << got.error().text;
    EXPECT_GT(got.error().text.size(), std::string("Failed to parse recent files: ").size());
    // The error names a kept copy beside the list, recent.json.damaged- followed by a suffix,
    // while recent.json itself stays byte for byte as written.
    EXPECT_NE(got.error().text.find(" (the unreadable file was kept as " + data().string() +
                                    "/recent.json.damaged-"),
              std::string::npos)
        << got.error().text;
    EXPECT_EQ(read_data("recent.json"), text);
    EXPECT_FALSE(fs::exists(data() / "format_cache.json"));

    // Adding over a damaged list starts a fresh one holding only the new entry; nothing of the
    // damaged text survives in it.
    ASSERT_TRUE(add_recent_file("/new.html", 4));
    auto list = read_recent_files(read_data("recent.json").value());
    ASSERT_TRUE(list);
    EXPECT_EQ(paths_of(*list), std::vector<std::string>{"/new.html"});

    write_data("recent.json", text);
    // Removal over a damaged list also succeeds and writes an empty list, even though the path was
    // never in it.
    ASSERT_TRUE(remove_recent_file("/new.html"));
    EXPECT_EQ(read_data("recent.json"), "[]");
  }
}

// Each case puts something at recent.json that cannot be read as a file. Every command must fail
// and leave that thing untouched.
TEST_F(RecentTest, UnreadableListFailsEveryCommand) {
  const struct {
    const char* what;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"a directory", [](const fs::path& p) { fs::create_directories(p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = data() / "recent.json";
    // remove_all clears whatever a previous case left there, a directory included.
    fs::remove_all(file);
    c.make(file);
    const auto before = read(file);  // nothing for the directory
    auto got = get_recent_files();
    auto added = add_recent_file("/a.html", 1);
    auto removed = remove_recent_file("/a.html");
    // A successful command yields an empty string, which fails the prefix check, so all three must
    // fail.
    const std::string errors[] = {got ? "" : got.error().text, added ? "" : added.error().text,
                                  removed ? "" : removed.error().text};
    for (const std::string& e : errors) {
      EXPECT_TRUE(e.starts_with("Failed to read recent files: ")) << e;
    }
    EXPECT_EQ(read(file), before);
  }
}

TEST_F(RecentTest, DirectoryListNamesTheSystemError) {
  fs::create_directories(data() / "recent.json");
  auto got = get_recent_files();
  ASSERT_FALSE(got);
  // The message carries the system's text and error number for reading a directory.
  EXPECT_EQ(got.error().text, "Failed to read recent files: Is a directory (os error 21)");
}

TEST_F(RecentTest, AnswerFillsFormatsFromTheFiles) {
  const std::string a = write(root() / "a.html", kKestrovaDeck);
  const std::string b = write(root() / "b.html", kTessarineDeck);
  const std::string c = write(root() / "c.html", kUnknownDeck);
  // Added in the order c, b, a, a missing file and a URL, so the list reads URL, missing file, a,
  // b, c. The URL and the missing file answer unknown, like the deck without slides.
  for (const std::string& p :
       {c, b, a, (root() / "gone.html").string(), std::string("https://example.com/deck.html")}) {
    ASSERT_TRUE(add_recent_file(p, 1));
  }
  auto list = get_recent_files();
  ASSERT_TRUE(list);
  std::vector<std::optional<std::string>> formats;
  for (const RecentFile& f : *list) formats.push_back(f.format);
  EXPECT_EQ(formats, (std::vector<std::optional<std::string>>{"unknown", "unknown", "kestrova",
                                                              "tessarine", "unknown"}));
  // Only the files that exist are cached.
  const FormatCache cache = load_format_cache();
  // Three entries: only a, b and c exist on disk, so only they are cached.
  EXPECT_EQ(cache.size(), 3u);
  EXPECT_TRUE(cache.contains(a) && cache.contains(b) && cache.contains(c));

  // Every answer with at least one entry saves the cache again.
  fs::remove(data() / "format_cache.json");
  ASSERT_TRUE(get_recent_files());
  EXPECT_TRUE(fs::exists(data() / "format_cache.json"));
}

// A write that fails part-way leaves the previous file whole: a file-size limit makes the write
// fail after its first bytes, also for root.
TEST_F(RecentTest, FailedWriteKeepsThePreviousList) {
  ASSERT_TRUE(add_recent_file("/old.html", 1));
  const std::string before = read_data("recent.json").value();
  // The stored list already exceeds 64 bytes, and adding the longer new path would make it larger
  // still. A 64-byte limit therefore stops the write part-way.
  ASSERT_GT(before.size(), 64u);

  // The command runs through call() under the limit, and the answer's JSON text comes back as a
  // string.
  const std::string answer = in_child_with_file_limit(64, [this] {
    return call("add_recent_file",
                {{"path", "/new-deck-with-a-longer-name.html"}, {"slideCount", 2}})
        .json;
  });
  // An error answer is a JSON string holding the message, here with the file-too-large error
  // number.
  EXPECT_EQ(answer, R"x("Failed to write recent files: File too large (os error 27)")x");
  EXPECT_EQ(read_data("recent.json"), before);
  EXPECT_EQ(data_file_names(), std::vector<std::string>{"recent.json"});  // no temporary left

  // Removing the only entry would write [], two bytes, which a one-byte limit already stops.
  const std::string removed = in_child_with_file_limit(1, [this] {
    return call("remove_recent_file", {{"path", "/old.html"}}).json;
  });
  EXPECT_EQ(removed, R"x("Failed to write recent files: File too large (os error 27)")x");
  EXPECT_EQ(read_data("recent.json"), before);
}

TEST_F(RecentTest, FailedFolderWriteKeepsThePreviousList) {
  const std::string folder = make_dir(root() / "a-folder-with-a-rather-long-name");
  // folders.json holds root() in the stored pretty form. Its own size is the limit, and adding a
  // folder can only lengthen the list.
  const std::string before = "[\n  \"" + root().string() + "\"\n]";
  write_data("folders.json", before);
  const std::string answer = in_child_with_file_limit(before.size(), [&] {
    return call("add_watched_folder", {{"folder", folder}}).json;
  });
  // Folder writes report under their own prefix, but they too leave the old file whole and no
  // temporary file behind.
  EXPECT_EQ(answer, R"x("Failed to write folders file: File too large (os error 27)")x");
  EXPECT_EQ(read_data("folders.json"), before);
  EXPECT_EQ(data_file_names(), std::vector<std::string>{"folders.json"});
}

}  // namespace
}  // namespace kestrova::library::testing
