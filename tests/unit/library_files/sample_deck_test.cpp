// load_sample_presentation from a prepared working folder: "samples" there, then "../samples".
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "library/sample_deck.hpp"
#include "scratch.hpp"

namespace kestrova::library {
namespace {

namespace fs = std::filesystem;
using testing::Scratch;

// This error text is expected whenever neither folder yields a deck.
constexpr const char* kNone =
    "No sample presentations found. Add .html files to the samples/ directory.";

// Runs in <scratch>/work, so that "samples" is <scratch>/work/samples and "../samples" is
// <scratch>/samples.
class SampleDeckTest : public ::testing::Test {
 protected:
  // load_sample_presentation resolves relative folder names, so each test runs from work(). The
  // old working folder is saved so TearDown can return to it; otherwise later tests would start
  // inside this test's scratch folder.
  void SetUp() override {
    old_cwd_ = fs::current_path();
    fs::create_directories(work());
    fs::current_path(work());
  }
  void TearDown() override { fs::current_path(old_cwd_); }
  fs::path work() const { return scratch_.path() / "work"; }
  void deck(const fs::path& relative) { scratch_.write(relative, testing::kTwoSlideDeck); }

  Scratch scratch_;
  fs::path old_cwd_;
};

// The rows show the search rules. "samples" is tried before "../samples". Within a folder,
// introducing-kestrova.html wins; otherwise the byte-wise smallest name wins, so "Alpha.htm" beats
// "beta.html" because upper-case bytes sort first. Directories named like decks are skipped, only
// lower-case .html or .htm counts, and answers are resolved target paths.
TEST_F(SampleDeckTest, Table) {
  const struct {
    const char* name;
    std::function<void()> prepare;
    std::string answer;  // relative to the scratch folder, or the error text
    bool ok = true;
  } cases[] = {
      {"preferred name wins",
       [&] {
         deck("work/samples/aaa.html");
         deck("work/samples/introducing-kestrova.html");
         deck("work/samples/zeta.html");
       },
       "work/samples/introducing-kestrova.html"},
      {"byte-wise order",
       [&] {
         deck("work/samples/zeta.html");
         deck("work/samples/beta.html");
         deck("work/samples/Alpha.htm");
       },
       "work/samples/Alpha.htm"},
      {"a folder without decks falls through to ../samples",
       [&] {
         scratch_.write("work/samples/notes.txt", "notes");
         fs::create_directories(scratch_.path() / "work/samples/sub.html");
         fs::create_directories(scratch_.path() / "work/samples/introducing-kestrova.html");
         deck("samples/deck.html");
       },
       "samples/deck.html"},
      {"a file named samples is no folder",
       [&] {
         scratch_.write("work/samples", "not a folder");
         deck("samples/deck.html");
       },
       "samples/deck.html"},
      {"intro.HTML is not a deck",
       [&] {
         deck("work/samples/intro.HTML");
         deck("samples/.html");
       },
       kNone, false},
      {"samples through a symbolic link answers the target's path",
       [&] {
         deck("real/deck.html");
         fs::create_directory_symlink(scratch_.path() / "real", work() / "samples");
       },
       "real/deck.html"},
      {"a linked deck answers its target",
       [&] {
         deck("store/kept.html");
         fs::create_directories(work() / "samples");
         fs::create_symlink(scratch_.path() / "store/kept.html", work() / "samples/link.html");
       },
       "store/kept.html"},
      {"no folders at all", [] {}, kNone, false},
  };
  // Each row first removes what earlier rows made, so every prepare runs against an empty layout.
  // The error_code overload keeps missing folders from throwing.
  for (const auto& c : cases) {
    std::error_code ec;
    for (const char* p : {"work/samples", "samples", "real", "store"})
      fs::remove_all(scratch_.path() / p, ec);
    c.prepare();
    auto got = load_sample_presentation();
    if (c.ok) {
      ASSERT_TRUE(got) << c.name << ": " << got.error().text;
      EXPECT_EQ(*got, (scratch_.path() / c.answer).string()) << c.name;
    } else {
      // gtest evaluates the streamed message only when the assertion fails, which is exactly when
      // got holds a value.
      ASSERT_FALSE(got) << c.name << ": " << *got;
      EXPECT_EQ(got.error().text, c.answer) << c.name;
    }
  }
}

}  // namespace
}  // namespace kestrova::library
