/*
 * Tests the JSON layer built on Boost.JSON. parse_json keeps member order, refuses duplicate keys
 * and reports where a fault lies; to_json and to_pretty_json write compact and indented text, and
 * format_double writes doubles without an exponent. read_file_path_and_slides reads a per-deck
 * record through a caller's slide callback. write_file_atomic, read_file and read_text_file handle
 * whole files with size limits and system error texts, each AtomicWrite test working in its own
 * fresh temporary folder.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "util/files.hpp"
#include "util/json.hpp"
#include "util/stored_json.hpp"

namespace kestrova::util {
namespace {

namespace json = boost::json;

TEST(ParseJson, AcceptsDocumentsAndKeepsMemberOrder) {
  // Surrounding white space is accepted, and to_json writes members in the order read, b before a,
  // not sorted.
  auto v = parse_json(R"( {"b": 1, "a": [true, null, "x"], "c": {"d": 2.5}} )");
  ASSERT_TRUE(v) << v.error().text;
  EXPECT_EQ(to_json(*v), R"({"b":1,"a":[true,null,"x"],"c":{"d":2.5}})");
}

TEST(ParseJson, RejectsFaultsWithAPlace) {
  const struct {
    const char* text;
    const char* contains;
  } cases[] = {
      {R"({"a":1,"a":2})", "duplicate key `a` at line 1"},
      {"{\n  \"x\": {\"k\": 1, \"k\": 1}\n}", "duplicate key `k` at line 2"},
      {R"({"a":1} x)", "trailing characters"},
      {R"({"a":)", "EOF while parsing"},
      {"", "EOF while parsing"},
      {R"({"a" 1})", "line 1"},
  };
  for (const auto& c : cases) {
    auto v = parse_json(c.text);
    ASSERT_FALSE(v) << c.text;
    EXPECT_NE(v.error().text.find(c.contains), std::string::npos) << v.error().text;
  }
}

TEST(ParseJson, KeepsIntegerTokensApartFromFractions) {
  // Integer tokens stay integers, while a fraction or exponent makes a double.
  // 18446744073709551615 is the largest uint64 and does not fit int64, so it is kept as uint64
  // rather than turned into a double.
  EXPECT_TRUE(parse_json("2")->is_int64());
  EXPECT_TRUE(parse_json("2.0")->is_double());
  EXPECT_TRUE(parse_json("1e2")->is_double());
  EXPECT_TRUE(parse_json("18446744073709551615")->is_uint64());
}

// Empty containers stay on one line as {} and [], quotes in strings are escaped, and there is no
// trailing newline.
TEST(PrettyJson, TwoSpaceIndentNoFinalNewline) {
  json::object o;
  o["path"] = "/a \"b\"";
  o["list"] = json::array{1, 2};
  o["empty"] = json::object{};
  o["none"] = json::array{};
  o["ratio"] = 1.0;
  EXPECT_EQ(to_pretty_json(o),
            "{\n  \"path\": \"/a \\\"b\\\"\",\n  \"list\": [\n    1,\n    2\n  ],\n"
            "  \"empty\": {},\n  \"none\": [],\n  \"ratio\": 1.0\n}");
}

// 0.1 prints as 0.1, not its longer binary expansion, and very small or large values spell out
// their zeros. A whole number keeps .0 so it still reads back as a double.
TEST(FormatDouble, ShortestWithoutExponent) {
  EXPECT_EQ(format_double(0.25), "0.25");
  EXPECT_EQ(format_double(1.0), "1.0");
  EXPECT_EQ(format_double(-3.5), "-3.5");
  EXPECT_EQ(format_double(0.1), "0.1");
  EXPECT_EQ(format_double(1e-7), "0.0000001");
  EXPECT_EQ(format_double(1e21), "1000000000000000000000.0");
}

// The per-deck files: the reader keeps the file path, hands every slide on in the file's order and
// reports the first fault it meets, in the order of the document.
TEST(FilePathAndSlides, ReadsBothMembersAndReportsTheFirstFault) {
  // Each case also records the slides that reached the callback before reading ended, because a
  // failing read may already have handed some on.
  const struct {
    const char* text;
    const char* path_or_error;
    const char* slides;  // "key=value;" for each slide handed on, even when the reading fails
    bool ok;
  } cases[] = {
      {R"({"file_path": "/d.html", "slides": {"2": "b", "1": "a"}})", "/d.html", "2=b;1=a;", true},
      {R"({"slides": {}, "file_path": ""})", "", "", true},
      {R"({"other": [1], "file_path": "/d", "slides": {}, "more": null})", "/d", "", true},
      {R"({"file_path": "/d"})", "missing field `slides`", "", false},
      {R"({"slides": {"1": "a"}})", "missing field `file_path`", "1=a;", false},
      {R"({})", "missing field `file_path`", "", false},
      {R"([])", "invalid type: sequence, expected struct Record", "", false},
      {R"("x")", "invalid type: string \"x\", expected struct Record", "", false},
      {R"({"file_path": 1, "slides": {}})", "invalid type: integer `1`, expected a string", "",
       false},
      {R"({"file_path": "/d", "slides": []})", "invalid type: sequence, expected a map", "", false},
      {R"({"file_path": "/d", "slides": null})", "invalid type: null, expected a map", "", false},
      // The slide reader's error ends the reading; the slides after it are not looked at.
      {R"({"file_path": "/d", "slides": {"1": "a", "2": 7, "3": "c"}})", "slide 2 refused", "1=a;",
       false},
      // The first fault in the document wins, whichever member holds it.
      {R"({"slides": [], "file_path": 1})", "invalid type: sequence, expected a map", "", false},
      {R"({"file_path": 1, "slides": []})", "invalid type: integer `1`, expected a string", "",
       false},
      {R"({"slides": {"2": 7}})", "slide 2 refused", "", false},
      {R"({"file_path": "/d", "slides": {"1": "a", "1": "b"}})", nullptr, "", false},
      {R"({"file_path": "/d", "slides": {})", nullptr, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string seen;
    // Any non-string value is refused, and this error text becomes the reader's error unchanged,
    // as the slide 2 case shows.
    const auto read_slide = [&](std::string_view key, const json::value& value) -> Result<> {
      if (!value.is_string()) return fail("slide " + std::string(key) + " refused");
      seen += std::string(key) + "=" + std::string(value.get_string()) + ";";
      return {};
    };
    // The second argument is the type name written into type errors, as in expected struct Record.
    auto path = read_file_path_and_slides(c.text, "struct Record", read_slide);
    EXPECT_EQ(seen, c.slides);
    ASSERT_EQ(path.has_value(), c.ok);
    // A null expected text marks input the JSON parser itself refuses, such as a duplicate slide
    // key or an unclosed object. There the parser's own error is returned and no slide is handed
    // on.
    if (c.ok) {
      EXPECT_EQ(*path, c.path_or_error);
    } else if (c.path_or_error != nullptr) {
      EXPECT_EQ(path.error().text, c.path_or_error);
    } else {
      // A text the JSON reader refuses: its own description, unchanged.
      EXPECT_EQ(path.error().text, parse_json(c.text).error().text);
    }
  }
}

class AtomicWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    // Joining the process id and test name keeps parallel runs and tests apart. remove_all first
    // clears anything an earlier crashed run left behind.
    dir_ = std::filesystem::temp_directory_path() /
           ("kestrova-files-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(AtomicWrite, ReplacesWholeAndLeavesNoTemporaryFiles) {
  const auto file = dir_ / "data.json";
  ASSERT_TRUE(write_file_atomic(file, "first version, longer"));
  // The shorter second write must replace the file whole rather than overwrite its start. The
  // entry count then shows no temporary file is left beside it.
  ASSERT_TRUE(write_file_atomic(file, "second"));
  EXPECT_EQ(*read_file(file), "second");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(AtomicWrite, ErrorsCarryTheSystemText) {
  auto missing = read_file(dir_ / "nope.json");
  ASSERT_FALSE(missing);
  // The error text is the system message with its error number: 2 for a missing path, 21 when
  // reading a folder.
  EXPECT_EQ(missing.error().text, "No such file or directory (os error 2)");
  // A missing parent folder is not created, so the write fails with the missing-path error.
  auto folder = write_file_atomic(dir_ / "no" / "such" / "x.json", "x");
  ASSERT_FALSE(folder);
  EXPECT_NE(folder.error().text.find("os error 2"), std::string::npos);
  auto is_dir = read_file(dir_);
  ASSERT_FALSE(is_dir);
  EXPECT_NE(is_dir.error().text.find("os error 21"), std::string::npos);
}

// Reads end at the limit whatever size the file reports: a sparse file reports its full size, a
// kernel file reports 0 and holds far more than any limit.
TEST_F(AtomicWrite, ReadsStopAtTheLimit) {
  // At most 64 bytes are written and the file is then resized, so a large size gives a sparse file
  // reporting far more than its written content.
  const auto sized = [&](const char* name, std::uintmax_t size) {
    const auto file = dir_ / name;
    std::ofstream(file, std::ios::binary) << std::string(std::min<std::uintmax_t>(size, 64), 'x');
    std::filesystem::resize_file(file, size);
    return file;
  };
  const std::size_t kMiB = std::size_t{1} << 20;
  const struct {
    std::filesystem::path file;
    std::size_t limit;
    const char* error;  // none: read whole
  } cases[] = {
      {sized("under", 4095), 4096, nullptr},
      {sized("at", 4096), 4096, nullptr},
      {sized("over", 4097), 4096, "larger than 4096 bytes"},
      {sized("sparse", std::uintmax_t{1} << 40), 4096, "larger than 4096 bytes"},
      {sized("mib", kMiB + 1), kMiB, "larger than 1 MiB"},
      {sized("default", kMaxReadBytes + 1), kMaxReadBytes, "larger than 512 MiB"},
      {"/proc/self/pagemap", kMaxReadBytes, "larger than 512 MiB"},
      {"/proc/self/pagemap", 4096, "larger than 4096 bytes"},
  };
  for (const auto& c : cases) {
    auto bytes = read_file(c.file, c.limit);
    if (c.error == nullptr) {
      ASSERT_TRUE(bytes) << c.file << ": " << bytes.error().text;
      EXPECT_EQ(bytes->size(), std::filesystem::file_size(c.file)) << c.file;
      // For an accepted read, capacity within the limit shows the buffer never grew past the
      // limit, even while reading a file of that size.
      EXPECT_LE(bytes->capacity(), c.limit) << c.file;
    } else {
      ASSERT_FALSE(bytes) << c.file;
      EXPECT_EQ(bytes.error().text, c.error) << c.file;
    }
  }
  // read_text_file, given no limit, refuses at the same 512 MiB default, as its error shows.
  auto text = read_text_file("/proc/self/pagemap");
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().text, "larger than 512 MiB");
}

}  // namespace
}  // namespace kestrova::util
