// The local server's transport rules: content types, the cross-origin and host rules, path
// decoding and containment.
#include <gtest/gtest.h>

#include <boost/beast/http/fields.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "server/http/access.hpp"
#include "server/http/static_files.hpp"

namespace kestrova::server {
namespace {

namespace fs = std::filesystem;
namespace http = boost::beast::http;

// Lookup is case-sensitive ("PNG" and "Html" miss). An unknown, empty or absent extension gives
// application/octet-stream, and only text types carry a charset.
TEST(StaticFilesTest, MimeTable) {
  const struct {
    std::optional<std::string_view> ext;
    const char* type;
  } cases[] = {
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"js", "application/javascript; charset=utf-8"},
      {"mjs", "application/javascript; charset=utf-8"},
      {"json", "application/json; charset=utf-8"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"svg", "image/svg+xml"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"mp4", "video/mp4"},
      {"webm", "video/webm"},
      {"pdf", "application/pdf"},
      {"PNG", "application/octet-stream"},
      {"Html", "application/octet-stream"},
      {"txt", "application/octet-stream"},
      {"", "application/octet-stream"},
      {std::nullopt, "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(mime_from_extension(c.ext), c.type) << c.ext.value_or("-");
}

TEST(AccessTest, OriginRule) {
  const OwnOrigins own{.port = 9527};
  const OwnOrigins dev{.port = 9527, .app_page_origin = "http://localhost:1430"};
  const struct {
    const char* origin;
    bool admitted;
    bool admitted_with_dev_pages;
  } cases[] = {
      {"http://localhost:9527", true, true},
      {"http://127.0.0.1:9527", true, true},
      {"kestrova://localhost", true, true},
      {"kestrova://", true, true},
      {"http://localhost:1430", false, true},
      {"http://127.0.0.1:1430", false, false},
      {"http://localhost:9528", false, false},
      {"http://localhost:95270", false, false},
      {"http://localhost:952", false, false},
      {"http://localhost:9527/", false, false},
      {"http://localhost:", false, false},
      {"http://localhost:anything/at all", false, false},
      {"http://LOCALHOST:9527", false, false},
      {"http://localhost", false, false},
      {"http://localhost.evil.com", false, false},
      {"https://localhost:9527", false, false},
      {"http://[::1]:9527", false, false},
      {"http://127.0.0.1", false, false},
      {"http://127.0.0.10:9527", false, false},
      {"kestrova:", false, false},
      {"Kestrova://localhost", false, false},
      {"null", false, false},
      {"", false, false},
      {"http://localhost:9527\x7f", false, false},
      {"http://localhost:\xc3\xa9", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_allowed_origin(c.origin, own), c.admitted) << c.origin;
    EXPECT_EQ(is_allowed_origin(c.origin, dev), c.admitted_with_dev_pages) << c.origin;
  }
}

TEST(AccessTest, HostRule) {
  EXPECT_TRUE(is_allowed_host("localhost:9527", 9527));
  EXPECT_TRUE(is_allowed_host("127.0.0.1:9527", 9527));
  EXPECT_TRUE(is_allowed_host("LocalHost:9527", 9527));
  EXPECT_FALSE(is_allowed_host("localhost:9528", 9527));
  EXPECT_FALSE(is_allowed_host("localhost", 9527));
  EXPECT_FALSE(is_allowed_host("evil.example:9527", 9527));
  EXPECT_FALSE(is_allowed_host("localhost.evil.example:9527", 9527));
  EXPECT_FALSE(is_allowed_host("127.0.0.2:9527", 9527));
  EXPECT_FALSE(is_allowed_host("[::1]:9527", 9527));
  EXPECT_FALSE(is_allowed_host("", 9527));
  EXPECT_FALSE(is_allowed_host(":9527", 9527));
  EXPECT_TRUE(is_allowed_host("localhost", 80));
}

// Allow-Origin echoes an accepted origin. Vary is sent even on refusal, so caches keep answers
// apart per origin. With no Origin header, no Allow-Origin is added.
TEST(AccessTest, CorsHeaders) {
  const OwnOrigins own{.port = 9527};
  http::fields admitted;
  add_cors_headers(admitted, "http://localhost:9527", own);
  EXPECT_EQ(admitted[http::field::access_control_allow_origin], "http://localhost:9527");
  EXPECT_EQ(admitted[http::field::vary],
            "origin, access-control-request-method, access-control-request-headers");
  http::fields refused;
  add_cors_headers(refused, "http://localhost:1430", own);
  EXPECT_EQ(refused.count(http::field::access_control_allow_origin), 0u);
  EXPECT_EQ(refused.count(http::field::vary), 1u);
  http::fields none;
  add_cors_headers(none, std::nullopt, own);
  EXPECT_EQ(none.count(http::field::access_control_allow_origin), 0u);
}

// Hex digits may be either case. Malformed escapes such as "%zz", "%4" or a trailing "%" are
// copied literally. The decoded bytes must be valid UTF-8 or the result is empty, as with "%FF", a
// lone "%C3" or the raw overlong "\xc0\xaf"; "%00" gives one NUL byte.
TEST(StaticFilesTest, PercentDecoding) {
  EXPECT_EQ(percent_decode("a%20b"), "a b");
  EXPECT_EQ(percent_decode("%2e%2E/x"), "../x");
  EXPECT_EQ(percent_decode("100%"), "100%");
  EXPECT_EQ(percent_decode("%zz%4"), "%zz%4");
  EXPECT_EQ(percent_decode("%C3%A9"), "\xc3\xa9");
  EXPECT_EQ(percent_decode("%00"), std::string(1, '\0'));
  EXPECT_FALSE(percent_decode("%FF"));
  EXPECT_FALSE(percent_decode("%C3"));
  EXPECT_FALSE(percent_decode("\xc0\xaf"));
}

// Comparison is by path component, so "/a/bc" is not within "/a/b" though its text begins with it.
// A path is within itself, and every absolute path is within "/".
TEST(StaticFilesTest, ContainmentIsByComponent) {
  EXPECT_TRUE(is_within("/a/b/c.png", "/a/b"));
  EXPECT_TRUE(is_within("/a/b", "/a/b"));
  EXPECT_FALSE(is_within("/a/bc/x.png", "/a/b"));
  EXPECT_FALSE(is_within("/a", "/a/b"));
  EXPECT_TRUE(is_within("/etc/passwd", "/"));
}

// A deck folder with a file, a sibling folder sharing its name's beginning, and links in and out.
class StaticFolderTest : public ::testing::Test {
 protected:
  // The folder name includes the process id and test name so runs don't collide. Any leftover from
  // an earlier run is removed first. out.txt links outside the deck and alias.png links inside it
  // to a .txt file.
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("kestrova-static-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "deck" / "assets");
    fs::create_directories(root_ / "deck-other");
    write(root_ / "deck" / "assets" / "logo.png", "PNG!");
    write(root_ / "deck" / "assets" / "notes.txt", "text");
    write(root_ / "deck" / "LOGO.PNG", "PNG?");
    write(root_ / "deck-other" / "secret.txt", "secret");
    write(root_ / "outside.txt", "outside");
    fs::create_symlink(root_ / "outside.txt", root_ / "deck" / "out.txt");
    fs::create_symlink(root_ / "deck" / "assets" / "notes.txt", root_ / "deck" / "alias.png");
  }
  void TearDown() override { fs::remove_all(root_); }
  // Binary mode keeps the bytes exact.
  static void write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  fs::path root_;
};

// Links are resolved before the containment check, so out.txt is refused. A missing target is "not
// found" even outside the deck, as "../missing.txt" shows, so existence is checked before
// containment. Folders, the empty path, absolute paths outside the deck and an embedded NUL are
// also refused.
TEST_F(StaticFolderTest, Answers) {
  const fs::path base = root_ / "deck";
  const struct {
    std::string path;
    http::status status;
    std::string body;
    std::string type;
  } cases[] = {
      {"assets/logo.png", http::status::ok, "PNG!", "image/png"},
      {"./assets/../assets/logo.png", http::status::ok, "PNG!", "image/png"},
      {"LOGO.PNG", http::status::ok, "PNG?", "application/octet-stream"},
      // A link is served with the content type of its target's name.
      {"alias.png", http::status::ok, "text", "application/octet-stream"},
      {"assets", http::status::not_found, "File not found", "text/plain; charset=utf-8"},
      {"", http::status::not_found, "File not found", "text/plain; charset=utf-8"},
      {"missing.png", http::status::not_found, "File not found", "text/plain; charset=utf-8"},
      {"../outside.txt", http::status::forbidden, "Access denied", "text/plain; charset=utf-8"},
      {"../missing.txt", http::status::not_found, "File not found", "text/plain; charset=utf-8"},
      {"../deck-other/secret.txt", http::status::forbidden, "Access denied",
       "text/plain; charset=utf-8"},
      {"out.txt", http::status::forbidden, "Access denied", "text/plain; charset=utf-8"},
      {(root_ / "outside.txt").string(), http::status::forbidden, "Access denied",
       "text/plain; charset=utf-8"},
      {"/etc/hostname", http::status::forbidden, "Access denied", "text/plain; charset=utf-8"},
      {std::string("assets/logo.png\0.txt", 20), http::status::not_found, "File not found",
       "text/plain; charset=utf-8"},
  };
  for (const auto& c : cases) {
    const StaticAnswer a = read_static_file(base, c.path);
    EXPECT_EQ(a.status, c.status) << c.path;
    EXPECT_EQ(a.body, c.body) << c.path;
    EXPECT_EQ(a.content_type, c.type) << c.path;
  }
  const StaticAnswer gone = read_static_file(root_ / "no-such-deck-folder", "x");
  EXPECT_EQ(gone.status, http::status::not_found);  // the joined path fails first
}

}  // namespace
}  // namespace kestrova::server
