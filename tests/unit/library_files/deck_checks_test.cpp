// validate_presentation and detect_file_format on real files: missing, unreadable, not a deck, a
// deck without slides and good decks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "library/deck_checks.hpp"
#include "scratch.hpp"
#include "util/json.hpp"

namespace kestrova::library {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Scratch;

// SetUp creates three non-regular files with .html names: a directory, a FIFO and a dangling
// symlink.
class DeckChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(scratch_.path() / "folder.html");
    // Opening a FIFO for reading can block until a writer appears, which is why the read checks
    // below go through within_seconds.
    ASSERT_EQ(::mkfifo((scratch_.path() / "pipe.html").c_str(), 0600), 0);
    // create_symlink takes the target first: dangling.html points at gone.html, which is never
    // created.
    fs::create_symlink(scratch_.path() / "gone.html", scratch_.path() / "dangling.html");
  }
  std::string at(const char* name) const { return (scratch_.path() / name).string(); }

  Scratch scratch_;
};

// Runs `f` on another thread and gives up waiting after a while, so that a read that blocks
// fails the test instead of hanging it.
template <class F>
auto within_seconds(F f) {
  // std::launch::async forces a new thread, so a blocking read cannot stall the test thread.
  auto future = std::async(std::launch::async, std::move(f));
  if (future.wait_for(10s) != std::future_status::ready) {
    ADD_FAILURE() << "did not answer in time";
    // Returning instead would run the future's destructor, which waits for the still-blocked
    // thread and would hang the test.
    std::abort();  // the thread still runs
  }
  return future.get();
}

// Each case here comes back as a successful result. Missing, dangling, URL and embedded-NUL paths
// all report "File not found" inside the result rather than as an error.
TEST_F(DeckChecksTest, ValidateAnswers) {
  const struct {
    std::string path;
    std::string json;
  } cases[] = {
      {at("missing.html"),
       R"({"valid":false,"slide_count":0,"error":"File not found","format":null})"},
      {at("dangling.html"),
       R"({"valid":false,"slide_count":0,"error":"File not found","format":null})"},
      {"https://example.com/deck.html",
       R"({"valid":false,"slide_count":0,"error":"File not found","format":null})"},
      {at("missing.html") + std::string(1, '\0'),
       R"({"valid":false,"slide_count":0,"error":"File not found","format":null})"},
      {scratch_.write("page.html", testing::kNotADeck),
       R"({"valid":false,"slide_count":0,"error":"Not a supported slide format.","format":null})"},
      {scratch_.write("empty.html", ""),
       R"({"valid":false,"slide_count":0,"error":"Not a supported slide format.","format":null})"},
      {scratch_.write("none.html", testing::kNoSlidesDeck),
       R"({"valid":false,"slide_count":0,"error":"No slides found in presentation.","format":"kestrova"})"},
      {scratch_.write("deck.html", testing::kTwoSlideDeck),
       R"({"valid":true,"slide_count":2,"error":null,"format":"kestrova"})"},
      {scratch_.write("sections.html", testing::kSectionDeck),
       R"({"valid":true,"slide_count":3,"error":null,"format":"tessarine"})"},
      // The extension plays no part.
      {scratch_.write("deck.txt", testing::kTwoSlideDeck),
       R"({"valid":true,"slide_count":2,"error":null,"format":"kestrova"})"},
  };
  // The report is serialised to compact JSON and compared as text, so the key order is part of
  // what is checked.
  for (const auto& c : cases) {
    auto result = validate_presentation(c.path);
    ASSERT_TRUE(result) << c.path << ": " << result.error().text;
    EXPECT_EQ(util::to_json(to_json_value(*result)), c.json) << c.path;
  }
}

// Files that exist but cannot be read as text make both checks fail with the same error text,
// unlike missing files, which are answered.
TEST_F(DeckChecksTest, UnreadableFilesFail) {
  std::string bad_bytes(testing::kTwoSlideDeck);
  // The byte 0xff never occurs in valid UTF-8, so appending it to a good deck makes the whole file
  // invalid.
  bad_bytes.push_back('\xff');
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {at("folder.html"), "Failed to read file: Is a directory (os error 21)"},
      {at("pipe.html"), "Failed to read file: Not a regular file"},  // at once, no writer needed
      {scratch_.write("bad.html", bad_bytes),
       "Failed to read file: stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    // Each check runs on its own thread with a time limit, so a blocking read of the FIFO fails
    // the test instead of hanging it.
    auto validated = within_seconds([&] { return validate_presentation(c.path); });
    ASSERT_FALSE(validated) << c.path;
    EXPECT_EQ(validated.error().text, c.error);
    auto detected = within_seconds([&] { return detect_file_format(c.path); });
    ASSERT_FALSE(detected) << c.path;
    EXPECT_EQ(detected.error().text, c.error);
  }
}

// Neither the extension nor its case matters. A deck without slides is still detected as kestrova,
// even though validation reports it as invalid.
TEST_F(DeckChecksTest, DetectFormat) {
  const struct {
    std::string path;
    const char* format;
  } cases[] = {
      {at("missing.html"), "unknown"},
      {at("dangling.html"), "unknown"},
      {"https://example.com/deck.html", "unknown"},
      {scratch_.write("page.html", testing::kNotADeck), "unknown"},
      {scratch_.write("none.html", testing::kNoSlidesDeck), "kestrova"},
      {scratch_.write("deck.htm", testing::kTwoSlideDeck), "kestrova"},
      {scratch_.write("sections.HTML", testing::kSectionDeck), "tessarine"},
  };
  for (const auto& c : cases) {
    auto format = detect_file_format(c.path);
    ASSERT_TRUE(format) << c.path << ": " << format.error().text;
    EXPECT_EQ(*format, c.format) << c.path;
  }
}

}  // namespace
}  // namespace kestrova::library
