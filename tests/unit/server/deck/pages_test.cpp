// The pure parts of the local server: deck pages, content types, routes, the cross-origin and host
// rules, path decoding and containment.
#include <gtest/gtest.h>

#include <boost/beast/http/fields.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/deck/deck.hpp"
#include "server/deck/pages.hpp"
#include "server/http/access.hpp"
#include "server/http/static_files.hpp"
#include "server/routes.hpp"

namespace kestrova::server {
namespace {

namespace fs = std::filesystem;
namespace http = boost::beast::http;

std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(KESTROVA_FIXTURES) + "/decks/server/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(DeckPagesTest, ScriptGoesBeforeTheLastClosingBodyTag) {
  const std::string block = "\n<script>\nS();\n</script>\n";
  const struct {
    const char* name;
    std::string html;
    std::string page;
  } cases[] = {
      {"lower case", "<html><body>x</body></html>", "<html><body>x" + block + "</body></html>"},
      {"upper case keeps its case", "<HTML><BODY>x</BODY>\n</HTML>",
       "<HTML><BODY>x" + block + "</BODY>\n</HTML>"},
      {"mixed case", "a</BoDy>b", "a" + block + "</BoDy>b"},
      {"two closing tags: the second", "a</body>b</body>c", "a</body>b" + block + "</body>c"},
      {"none: appended, nothing after", "<div>no end", "<div>no end\n<script>\nS();\n</script>"},
      {"empty deck", "", "\n<script>\nS();\n</script>"},
      // Letters whose lower-case forms differ in length: the cut is made in the text itself.
      {"non-ASCII before", "\xc4\xb0\xc4\xb0\xe1\xba\x9e</body>",
       "\xc4\xb0\xc4\xb0\xe1\xba\x9e" + block + "</body>"},
      {"near miss is no tag", "</bod y></body", "</bod y></body\n<script>\nS();\n</script>"},
  };
  for (const auto& c : cases) EXPECT_EQ(inject_presenter_script(c.html, "S();"), c.page) << c.name;
}

TEST(DeckPagesTest, SingleSlidePageByteForByte) {
  EXPECT_EQ(
      single_slide_page("<link rel=\"stylesheet\" href=\"fonts.css\">\n",
                        ".slide { color: red; }\n", R"(<div class="slide"><h1>One</h1></div>)"),
      read_fixture("single-slide-expected.html"));
}

TEST(DeckPagesTest, SingleSlidePageWithoutFontsOrStyles) {
  const std::string page = single_slide_page("", "", "<section>x</section>");
  EXPECT_TRUE(
      page.starts_with("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"UTF-8\">\n\n"
                       "<style>\n\n/* Override: force single slide visible */\n.slide {\n"));
  EXPECT_TRUE(page.ends_with("</style>\n</head>\n<body>\n<section>x</section>\n</body>\n</html>"));
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // Text that looks like the template's markers is copied, never expanded.
  const std::string odd = single_slide_page("{{styles}}", "{{slide}}", "{{font_links}}");
  EXPECT_NE(odd.find("<meta charset=\"UTF-8\">\n{{styles}}\n<style>\n{{slide}}\n"),
            std::string::npos);
  EXPECT_TRUE(odd.ends_with("<body>\n{{font_links}}\n</body>\n</html>"));
}

TEST(DeckPagesTest, EmbeddedPagesArePresent) {
  EXPECT_FALSE(audience_page().empty());
  EXPECT_NE(audience_page().find("<iframe id=\"s\" src=\"/\""), std::string_view::npos);
  EXPECT_FALSE(presenter_script().empty());
}

TEST(DeckPagesTest, MimeTable) {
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

TEST(RoutesTest, MatchingIsExact) {
  const struct {
    const char* path;
    std::optional<Route> route;
    const char* param;
  } cases[] = {
      {"/", Route::presentation, ""},
      {"/presentation", Route::presentation, ""},
      {"/audience", Route::audience, ""},
      {"/slide/3", Route::slide, "3"},
      {"/slide/abc", Route::slide, "abc"},
      {"/ws", Route::ws, ""},
      {"/slides/assets/a%20b.png", Route::slides, "assets/a%20b.png"},
      {"/slides//etc/passwd", Route::slides, "/etc/passwd"},
      {"/image-manifest", Route::image_manifest, ""},
      {"/upload-image", Route::upload_image, ""},
      {"/presentation/", std::nullopt, ""},
      {"/audience/", std::nullopt, ""},
      {"/slide/", std::nullopt, ""},
      {"/slide/1/2", std::nullopt, ""},
      {"/slides", std::nullopt, ""},
      {"//", std::nullopt, ""},
      {"/./audience", std::nullopt, ""},
      {"/WS", std::nullopt, ""},
      {"", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    auto m = match_route(c.path);
    ASSERT_EQ(m.has_value(), c.route.has_value()) << c.path;
    if (!m) continue;
    EXPECT_EQ(m->route, *c.route) << c.path;
    EXPECT_EQ(m->param, c.param) << c.path;
  }
  EXPECT_TRUE(route_takes(Route::presentation, http::verb::head));
  EXPECT_FALSE(route_takes(Route::presentation, http::verb::post));
  EXPECT_TRUE(route_takes(Route::upload_image, http::verb::post));
  EXPECT_FALSE(route_takes(Route::upload_image, http::verb::get));
}

TEST(AccessTest, OriginRule) {
  const struct {
    const char* origin;
    bool admitted;
  } cases[] = {
      {"http://localhost:", true},
      {"http://localhost:9527", true},
      {"http://localhost:anything/at all", true},
      {"http://127.0.0.1:9527", true},
      {"kestrova://localhost", true},
      {"kestrova://", true},
      {"http://localhost", false},
      {"http://localhost.evil.com", false},
      {"https://localhost:9527", false},
      {"http://[::1]:9527", false},
      {"http://127.0.0.1", false},
      {"http://127.0.0.10:9527", false},
      {"kestrova:", false},
      {"Kestrova://localhost", false},
      {"null", false},
      {"", false},
      {"http://localhost:9527\x7f", false},
      {"http://localhost:\xc3\xa9", false},
      {"http://localhost:\t", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_allowed_origin(c.origin), c.admitted) << c.origin;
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

TEST(AccessTest, CorsHeaders) {
  http::fields admitted;
  add_cors_headers(admitted, "http://localhost:1430");
  EXPECT_EQ(admitted[http::field::access_control_allow_origin], "http://localhost:1430");
  EXPECT_EQ(admitted[http::field::vary],
            "origin, access-control-request-method, access-control-request-headers");
  http::fields refused;
  add_cors_headers(refused, "https://example.com");
  EXPECT_EQ(refused.count(http::field::access_control_allow_origin), 0u);
  EXPECT_EQ(refused.count(http::field::vary), 1u);
  http::fields none;
  add_cors_headers(none, std::nullopt);
  EXPECT_EQ(none.count(http::field::access_control_allow_origin), 0u);
}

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

TEST(StaticFilesTest, ContainmentIsByComponent) {
  EXPECT_TRUE(is_within("/a/b/c.png", "/a/b"));
  EXPECT_TRUE(is_within("/a/b", "/a/b"));
  EXPECT_FALSE(is_within("/a/bc/x.png", "/a/b"));
  EXPECT_FALSE(is_within("/a", "/a/b"));
  EXPECT_TRUE(is_within("/etc/passwd", "/"));
}

TEST(DeckTest, Utf8Validation) {
  EXPECT_TRUE(is_valid_utf8("plain \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"));
  EXPECT_FALSE(is_valid_utf8("\xc0\x80"));          // overlong
  EXPECT_FALSE(is_valid_utf8("\xed\xa0\x80"));      // surrogate
  EXPECT_FALSE(is_valid_utf8("\xf4\x90\x80\x80"));  // above U+10FFFF
  EXPECT_FALSE(is_valid_utf8("\xe2\x82"));          // cut short
  EXPECT_FALSE(is_valid_utf8("\x80"));
}

// A deck folder with a file, a sibling folder sharing its name's beginning, and links in and out.
class StaticFolderTest : public ::testing::Test {
 protected:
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
  static void write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  fs::path root_;
};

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
