// download_presentation over real loopback HTTP: which responses are saved, under which name, the
// error of each refused step, and that nothing is written before the last step.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "library/download.hpp"
#include "loopback_server.hpp"
#include "scratch.hpp"

namespace kestrova::library {
namespace {

namespace fs = std::filesystem;
using test::LoopbackServer;
using test::Reply;
using test::SeenRequest;
using testing::kTwoSlideDeck;

// This matches the 10000000 in the expected over-limit error texts.
constexpr std::size_t kLimit = 10'000'000;
const std::string kDeck = kTwoSlideDeck;
const std::string kUnknownFormat =
    R"(Not a supported slide format. The HTML must use <div class="slide"> or <section class="slide"> elements.)";

// The default type is text/html with a charset. Callers pass other types to test the content-type
// check.
Reply html(std::string body, std::string type = "text/html; charset=utf-8") {
  return {200, {{"Content-Type", std::move(type)}}, std::move(body)};
}

// The deck padded with a comment to exactly `size` bytes.
std::string deck_of_size(std::size_t size) {
  // Worked size: the deck, plus "<!--", plus size - (deck + 4) - 3 x's, plus "-->" totals exactly
  // size. The padding sits inside a comment, so only the size differs from kDeck. Size must be at
  // least the deck's length plus 7.
  std::string body = kDeck + "<!--";
  body.append(size - body.size() - 3, 'x');
  body += "-->";
  return body;
}

// Reads the saved file as raw bytes, so the comparison is byte-exact.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// As in the other fixture, routes_ precedes server_ so the server's handler never sees an unbuilt
// table. scratch_ comes first so the folder exists for the whole test.
class DownloadTest : public ::testing::Test {
 protected:
  DownloadTest()
      : server_([this](const SeenRequest& r) { return routes_(r); }),
        client_(http::ClientSettings{}) {}

  void serve(const std::string& target, Reply reply) { routes_.set(target, std::move(reply)); }
  Result<std::string> download(const std::string& url) {
    return download_presentation(client_, url);
  }
  // This is the per-user folder under the scratch temp directory where the tests expect downloads
  // to land.
  fs::path folder() const { return scratch_.temp() / ("kestrova-" + std::to_string(::getuid())); }

  testing::Scratch scratch_;
  test::Routes routes_{Reply{404, {}, "no such page"}};
  LoopbackServer server_;
  http::Client client_;
};

TEST_F(DownloadTest, SavesTheDeckInThePrivateFolder) {
  // The query is part of the served target, yet the saved name keeps only the last path segment,
  // "deck.html", prefixed with "kestrova-".
  serve("/talks/deck.html?v=2", html(kDeck));
  auto saved = download(server_.url("/talks/deck.html?v=2"));
  ASSERT_TRUE(saved) << saved.error().text;
  EXPECT_EQ(*saved, (folder() / "kestrova-deck.html").string());
  EXPECT_EQ(read(*saved), kDeck);
  // lstat is used so that a link in the folder's place would be seen as a link, not as the folder
  // it points to.
  struct stat info {};
  ASSERT_EQ(::lstat(folder().c_str(), &info), 0);
  // The 07777 mask also keeps the setuid, setgid and sticky bits, so the mode must be exactly
  // 0700.
  EXPECT_EQ(info.st_mode & 07777, 0700u);

  // A later download under the same name replaces the copy, and leaves no temporary file.
  const std::string newer = kDeck + "<!-- newer -->";
  serve("/other/deck.html", html(newer));
  auto again = download(server_.url("/other/deck.html"));
  ASSERT_TRUE(again) << again.error().text;
  EXPECT_EQ(*again, *saved);
  EXPECT_EQ(read(*again), newer);
  // Only one entry remains, so the copy replaced the old file and no temporary file was left
  // behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);
}

TEST_F(DownloadTest, AcceptedResponses) {
  std::string generator_upper = kDeck;
  // 39 is the length of `meta name="generator" content="kestrova`. The upper-case text has the
  // same length, so nothing else in the deck moves.
  generator_upper.replace(generator_upper.find("meta name=\"generator\" content=\"kestrova"), 39,
                          "META NAME=\"GENERATOR\" CONTENT=\"KESTROVA");
  const std::string sections_with_mark =
      R"(<meta name="generator" content="kestrova 3"><section class="slide">A</section>)";
  const struct {
    const char* name;
    std::string target;
    Reply reply;
  } cases[] = {
      {"text/html", "/a", html(kDeck, "text/html")},
      {"upper case type", "/b", html(kDeck, "TEXT/HTML; Charset=UTF-8")},
      {"no content type", "/c", {200, {}, kDeck}},
      {"empty content type", "/d", html(kDeck, "")},
      {"non-ASCII content type counts as absent", "/e", html(kDeck, "text/pl\xc3\xa1in")},
      {"text/plain at an .html address", "/f.html", html(kDeck, "text/plain")},
      {"text/plain at an .htm address", "/g.htm", html(kDeck, "text/plain")},
      {"generator mark in upper case", "/h", html(generator_upper)},
      {"section slides with the mark", "/i", html(sections_with_mark)},
      {"exactly the size limit", "/j", html(deck_of_size(kLimit))},
  };
  // Each case uses its own target, so replies never overwrite one another.
  for (const auto& c : cases) {
    serve(c.target, c.reply);
    auto saved = download(server_.url(c.target));
    ASSERT_TRUE(saved) << c.name << ": " << saved.error().text;
    EXPECT_EQ(read(*saved), c.reply.body) << c.name;
  }
}

TEST_F(DownloadTest, RefusedStepsWriteNothing) {
  // Two bytes of a two-byte character are appended and the last is dropped. That leaves a lead
  // byte with no continuation at the very end.
  std::string cut_character = kDeck + "\xc3\xa9";
  cut_character.pop_back();
  std::string single_quotes = kDeck;
  // 30 is the length of `"generator" content="kestrova"`. The single-quoted form is not recognised
  // as the mark.
  single_quotes.replace(single_quotes.find(R"("generator" content="kestrova")"), 30,
                        "'generator' content='kestrova'");
  const struct {
    const char* name;
    std::string url;
    Reply reply;
    std::string error;
  } cases[] = {
      {"upper-case scheme",
       "HTTP://127.0.0.1/x.html",
       {},
       "URL must start with http:// or https://"},
      {"text before the scheme",
       " " + server_.url("/x.html"),
       {},
       "URL must start with http:// or https://"},
      {"file address", "file:///etc/passwd", {}, "URL must start with http:// or https://"},
      {"not found",
       server_.url("/missing.html"),
       {404, {}, "gone"},
       "Failed to fetch URL: http status: 404"},
      {"server error",
       server_.url("/broken.html"),
       {503, {}, kDeck},
       "Failed to fetch URL: http status: 503"},
      {"text/plain", server_.url("/notes"), html(kDeck, "text/plain"),
       "URL does not appear to be an HTML file"},
      {"text/plain with a query after .html", server_.url("/deck.html?v=2"),
       html(kDeck, "text/plain"), "URL does not appear to be an HTML file"},
      {"json", server_.url("/api"), html(kDeck, "application/json"),
       "URL does not appear to be an HTML file"},
      {"one byte over the limit", server_.url("/huge"), html(deck_of_size(kLimit + 1)),
       "Failed to read response: response body exceeds the limit of 10000000 bytes"},
      {"far over the limit", server_.url("/huger"), html(deck_of_size(3 * kLimit)),
       "Failed to read response: response body exceeds the limit of 10000000 bytes"},
      {"invalid UTF-8", server_.url("/latin1"), html(kDeck + "caf\xe9"),
       "Failed to read response: stream did not contain valid UTF-8"},
      {"a character cut at the end", server_.url("/cut"), html(cut_character),
       "Failed to read response: stream did not contain valid UTF-8"},
      {"not a deck", server_.url("/page"), html(testing::kNotADeck), kUnknownFormat},
      {"other generator without the mark", server_.url("/sections"), html(testing::kSectionDeck),
       "This file is not a supported kestrova presentation."},
      {"mark in single quotes", server_.url("/quotes"), html(single_quotes),
       "This file is not a supported kestrova presentation."},
      {"no slides", server_.url("/empty"), html(testing::kNoSlidesDeck),
       "No slides found in the downloaded presentation."},
  };
  for (const auto& c : cases) {
    const auto path_start = c.url.find('/', c.url.find("//") + 2);
    if (path_start != std::string::npos) serve(c.url.substr(path_start), c.reply);
    auto saved = download(c.url);
    ASSERT_FALSE(saved) << c.name << ": " << *saved;
    EXPECT_EQ(saved.error().text, c.error) << c.name;
  }
  // Scheme failures never reached the server.
  for (const SeenRequest& r : server_.requests()) EXPECT_NE(r.target, "/x.html");
  // The private folder is never created for any of these refusals, including those that happen
  // after the body was fetched.
  EXPECT_FALSE(fs::exists(folder()));
}

TEST_F(DownloadTest, UnreachableServer) {
  std::string url;
  {
    // The server is destroyed at the end of this block, leaving an address whose port no longer
    // accepts connections.
    LoopbackServer closed([](const SeenRequest&) { return Reply{}; });
    url = closed.url("/deck.html");
  }
  auto saved = download(url);
  ASSERT_FALSE(saved);
  EXPECT_TRUE(saved.error().text.starts_with("Failed to fetch URL: ")) << saved.error().text;
  // The prefix must be followed by a cause.
  EXPECT_GT(saved.error().text.size(), std::string("Failed to fetch URL: ").size());
}

// The wait ends when the server stops sending, at the client's stall time; a slow server that
// keeps sending is waited for, and its deck is saved whole.
TEST_F(DownloadTest, AStalledServerEndsTheWaitAndASlowOneFinishes) {
  using namespace std::chrono_literals;
  http::Client quick{http::ClientSettings{.stall_time = 1s}};
  // "/silent.html" reads the request and never answers. "/halted.html" sends its head and part of
  // its body, then stops.
  serve("/silent.html", {.stall = Reply::Stall::before_head});
  serve(
      "/halted.html",
      {.headers = {{"Content-Type", "text/html"}}, .body = kDeck, .stall = Reply::Stall::mid_body});
  // The deck arrives in pieces 600 ms apart.
  serve("/slow.html", {.headers = {{"Content-Type", "text/html"}}, .body = kDeck, .pace = 600ms});
  const struct {
    const char* path;
    const char* prefix;
  } stalled[] = {{"/silent.html", "Failed to fetch URL: "},
                 {"/halted.html", "Failed to read response: "}};
  for (const auto& c : stalled) {
    auto saved = download_presentation(quick, server_.url(c.path));
    ASSERT_FALSE(saved) << c.path;
    EXPECT_TRUE(saved.error().text.starts_with(c.prefix)) << saved.error().text;
  }
  // Neither stalled download created the folder.
  EXPECT_FALSE(fs::exists(folder()));

  // Eight pieces 600 ms apart: the whole deck takes longer than the stall time, no pause does.
  http::Client patient{http::ClientSettings{.stall_time = 3s}};
  auto saved = download_presentation(patient, server_.url("/slow.html"));
  ASSERT_TRUE(saved) << saved.error().text;
  EXPECT_EQ(read(*saved), kDeck);
}

TEST_F(DownloadTest, FileNames) {
  const std::string host = "127.0.0.1:" + std::to_string(server_.port());
  const struct {
    std::string url;
    std::string target;  // what the server sees
    std::string file;
  } cases[] = {
      {server_.url("/talks/deck.html?v=2"), "/talks/deck.html?v=2", "kestrova-deck.html"},
      {server_.url("/talks/intro.html#part-2"), "/talks/intro.html", "kestrova-intro.html#part-2"},
      {server_.url("/talks/"), "/talks/", "kestrova-presentation.html"},
      {server_.url("/talks/deck"), "/talks/deck", "kestrova-presentation.html"},
      {"http://" + host, "/", "kestrova-" + host},  // a bare host with a dot
  };
  for (const auto& c : cases) {
    serve(c.target, html(kDeck));
    auto saved = download(c.url);
    ASSERT_TRUE(saved) << c.url << ": " << saved.error().text;
    EXPECT_EQ(*saved, (folder() / c.file).string()) << c.url;
    EXPECT_EQ(read(*saved), kDeck);
  }
}

TEST_F(DownloadTest, PrivateFolderOrFileCannotBeUsed) {
  serve("/deck.html", html(kDeck));
  // The folder open to others: refused, and nothing written into it.
  fs::create_directory(folder());
  ::chmod(folder().c_str(), 0755);
  auto saved = download(server_.url("/deck.html"));
  ASSERT_FALSE(saved);
  // The message reports the actual mode in octal beside the expected 0700.
  EXPECT_EQ(saved.error().text, "Failed to write temp file: " + folder().string() +
                                    " is not private to its owner (mode 0755, expected 0700)");
  EXPECT_TRUE(fs::is_empty(folder()));

  // A symbolic link in its place: refused, and nothing written through it.
  fs::remove(folder());
  const fs::path elsewhere = scratch_.path() / "elsewhere";
  fs::create_directory(elsewhere);
  ::chmod(elsewhere.c_str(), 0700);
  // The link target itself is private (0700), so the refusal comes from the link alone, not from
  // the target's mode.
  fs::create_directory_symlink(elsewhere, folder());
  saved = download(server_.url("/deck.html"));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().text, "Failed to write temp file: " + folder().string() +
                                    " is a symbolic link, not a folder");
  EXPECT_TRUE(fs::is_empty(elsewhere));

  // The saved name taken by a folder: the rename over it fails.
  fs::remove(folder());
  // A folder now sits where the saved file would go. The download gets as far as writing, then the
  // rename onto that name fails.
  fs::create_directories(folder() / "kestrova-deck.html" / "inside");
  ::chmod(folder().c_str(), 0700);
  saved = download(server_.url("/deck.html"));
  ASSERT_FALSE(saved);
  // The error carries the system's message and errno 21 (EISDIR on Linux).
  EXPECT_EQ(saved.error().text, "Failed to write temp file: Is a directory (os error 21)");
}

}  // namespace
}  // namespace kestrova::library
