// The deck page's relative references over real loopback sockets: a path without a route reaches
// the file of that name in the deck's folder, under the rules of the static route, while every
// route keeps its own answer and nothing outside the deck's folder is ever served.
#include <gtest/gtest.h>

#include <boost/beast/http/field.hpp>
#include <boost/beast/http/verb.hpp>

#include <filesystem>
#include <optional>
#include <string>

#include "integration/server/harness.hpp"
#include "server/deck/pages.hpp"

namespace kestrova::server::testing {
namespace {

namespace http = boost::beast::http;
namespace fs = std::filesystem;

constexpr const char* kCss = "text/css; charset=utf-8";

// The deck at talk/index.html, with files beside it and below it, and files outside its folder: in
// the folder above it and in a sibling folder whose name begins like the deck's.
class DeckFilesTest : public PresentedDeckTest {
 protected:
  void SetUp() override {
    deck_ = folder_.add_fixture("three-slides.html", "talk/index.html");
    const std::pair<const char*, const char*> files[] = {
        {"talk/logo.png", "\x89PNG beside"},
        {"talk/styles/index.css", ".slide{}"},
        {"talk/images/photos/pic.jpg", "jpeg below"},
        {"talk/fonts/deck.woff2", "wOF2 font"},
        {"talk/scripts/mark.js", "mark();"},
        {"talk/sub dir/a b.svg", "<svg/>"},
        // Named like routes.
        {"talk/audience", "deck file audience"},
        {"talk/ws", "deck file ws"},
        {"talk/slide/logo.png", "\x89PNG under slide"},
        {"talk/slide/deep/pic.png", "\x89PNG deep"},
        // Outside the deck's folder.
        {"secret.txt", "secret above"},
        {"talk-x/secret.txt", "secret beside"},
    };
    for (const auto& [path, bytes] : files) folder_.write(path, bytes);
    const fs::path talk = folder_.path() / "talk";
    fs::create_symlink(folder_.path() / "secret.txt", talk / "link-out.css");
    fs::create_symlink(folder_.path() / "talk-x", talk / "folder-out");
    fs::create_symlink(talk / "styles" / "index.css", talk / "alias.png");
    present();
  }
};

TEST_F(DeckFilesTest, PathsWithoutARouteReachOnlyTheDeckFolder) {
  const std::string secret = (folder_.path() / "secret.txt").string();
  const struct {
    std::string target;
    unsigned status;
    std::string body;
    std::optional<std::string> content_type;  // nothing: no content type at all
  } cases[] = {
      // Beside the deck and below it, with the static route's content types.
      {"/logo.png", 200, "\x89PNG beside", "image/png"},
      {"/styles/index.css", 200, ".slide{}", kCss},
      {"/styles/index.css?v=3", 200, ".slide{}", kCss},
      {"/images/photos/pic.jpg", 200, "jpeg below", "image/jpeg"},
      {"/fonts/deck.woff2", 200, "wOF2 font", "font/woff2"},
      {"/scripts/mark.js", 200, "mark();", "application/javascript; charset=utf-8"},
      {"/sub%20dir/a%20b.svg", 200, "<svg/>", "image/svg+xml"},
      {"/styles%2Findex.css", 200, ".slide{}", kCss},
      {"/styles/./index.css", 200, ".slide{}", kCss},
      {"/images/../logo.png", 200, "\x89PNG beside", "image/png"},
      // A link inside the folder: the content type of its target's name.
      {"/alias.png", 200, ".slide{}", kCss},
      // Not there: a missing file, a name of another case, folders, the deck's own folder.
      {"/missing.png", 404, "", std::nullopt},
      {"/LOGO.PNG", 404, "", std::nullopt},
      {"/styles", 404, "", std::nullopt},
      {"/styles/", 404, "", std::nullopt},
      {"/.", 404, "", std::nullopt},
      {"/images/photos/pic.jpg/", 404, "", std::nullopt},
      // Out of the folder, to files that exist: "..", raw and percent-encoded, a second slash,
      // an absolute path, a sibling folder that begins like the deck's, links that lead out.
      {"/../secret.txt", 404, "", std::nullopt},
      {"/styles/../../secret.txt", 404, "", std::nullopt},
      {"/%2e%2e/secret.txt", 404, "", std::nullopt},
      {"/%2E%2E%2Fsecret.txt", 404, "", std::nullopt},
      {"/styles/%2e%2e/%2e%2e/secret.txt", 404, "", std::nullopt},
      {"/.%2e/talk-x/secret.txt", 404, "", std::nullopt},
      {"/../talk-x/secret.txt", 404, "", std::nullopt},
      {"//etc/hostname", 404, "", std::nullopt},
      {"/" + secret, 404, "", std::nullopt},
      {"/%2Fetc%2Fhostname", 404, "", std::nullopt},
      {"/link-out.css", 404, "", std::nullopt},
      {"/folder-out/secret.txt", 404, "", std::nullopt},
      // Names the system cannot take as they are.
      {"/logo.png%00.txt", 404, "", std::nullopt},
      {"/%FF.png", 404, "", std::nullopt},
      // Routes win over deck files of their names; a path below "/slide/" that is no slide
      // number's is a file.
      {"/audience", 200, std::string(audience_page()), "text/html; charset=utf-8"},
      {"/slide/logo.png", 400, "Invalid URL: Cannot parse `logo.png` to a `u64`",
       "text/plain; charset=utf-8"},
      {"/slide/deep/pic.png", 200, "\x89PNG deep", "image/png"},
      {"/slides/logo.png", 200, "\x89PNG beside", "image/png"},
      {"/slides/images/photos/pic.jpg", 200, "jpeg below", "image/jpeg"},
      {"/slides/audience", 200, "deck file audience", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    const Reply r = get(c.target);
    EXPECT_EQ(r.status, c.status) << c.target;
    EXPECT_EQ(r.body, c.body) << c.target;
    if (c.content_type) {
      EXPECT_EQ(r.headers[http::field::content_type], *c.content_type) << c.target;
    } else {
      EXPECT_EQ(r.headers.count(http::field::content_type), 0u) << c.target;
    }
    EXPECT_EQ(r.headers.count(http::field::cache_control), 0u) << c.target;
    EXPECT_EQ(r.headers[http::field::vary],
              "origin, access-control-request-method, access-control-request-headers")
        << c.target;
  }
  // The deck's own file, as it lies on disk: no script is added to it.
  const Reply deck = get("/index.html");
  EXPECT_EQ(deck.status, 200u);
  EXPECT_EQ(deck.body.find("<script>"), std::string::npos);
}

// A deck file is served under the rules every answer of the server follows.
TEST_F(DeckFilesTest, DeckFilesFollowTheServerRules) {
  const std::string host = "Host: localhost:" + std::to_string(port_) + "\r\n";
  const std::string own_origin = "http://localhost:" + std::to_string(port_);
  const struct {
    const char* name;
    http::verb method;
    std::vector<std::pair<std::string, std::string>> headers;
    std::optional<std::string> host;
    unsigned status;
    std::string body;
    std::optional<std::string> allow_origin;
  } cases[] = {
      {"HEAD: headers only", http::verb::head, {}, std::nullopt, 200, "", std::nullopt},
      {"POST: no route", http::verb::post, {}, std::nullopt, 404, "", std::nullopt},
      {"PUT: no route", http::verb::put, {}, std::nullopt, 404, "", std::nullopt},
      {"foreign Host",
       http::verb::get,
       {},
       "evil.example:" + std::to_string(port_),
       403,
       "Host not allowed",
       std::nullopt},
      {"own origin admitted",
       http::verb::get,
       {{"Origin", own_origin}},
       std::nullopt,
       200,
       "\x89PNG beside",
       own_origin},
      {"foreign origin: served, not admitted",
       http::verb::get,
       {{"Origin", "https://evil.example"}},
       std::nullopt,
       200,
       "\x89PNG beside",
       std::nullopt},
  };
  for (const auto& c : cases) {
    const Reply r = request(port_, c.method, "/logo.png", c.headers, c.host);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.body, c.body) << c.name;
    if (c.allow_origin) {
      EXPECT_EQ(r.headers[http::field::access_control_allow_origin], *c.allow_origin) << c.name;
    } else {
      EXPECT_EQ(r.headers.count(http::field::access_control_allow_origin), 0u) << c.name;
    }
  }
  const Reply head = request(port_, http::verb::head, "/logo.png");
  EXPECT_EQ(head.headers[http::field::content_length], "11");
  EXPECT_EQ(head.headers[http::field::content_type], "image/png");

  // A preflight is answered by the cross-origin layer, never by a file.
  const Reply preflight =
      request(port_, http::verb::options, "/logo.png",
              {{"Origin", own_origin}, {"Access-Control-Request-Method", "GET"}});
  EXPECT_EQ(preflight.status, 200u);
  EXPECT_TRUE(preflight.body.empty());
  EXPECT_EQ(preflight.headers[http::field::access_control_allow_methods], "*");

  // A body is never read: the file is answered, then the connection closed, so the body is
  // never taken for a request of its own.
  const std::string inner = "GET /styles/index.css HTTP/1.1\r\n" + host + "\r\n";
  const std::string all = raw_exchange(
      port_, "GET /logo.png HTTP/1.1\r\n" + host +
                 "Content-Length: " + std::to_string(inner.size()) + "\r\n\r\n" + inner);
  EXPECT_TRUE(all.starts_with("HTTP/1.1 200 OK\r\n")) << all.substr(0, 80);
  EXPECT_TRUE(all.ends_with("\x89PNG beside")) << all;
  EXPECT_EQ(all.find(".slide{}"), std::string::npos);
}

}  // namespace
}  // namespace kestrova::server::testing
