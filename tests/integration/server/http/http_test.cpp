// The local server's HTTP side over real loopback sockets: route and status table, the HEAD and
// method rules, the cross-origin layer, the host check, the deck pages and the static route.
#include <gtest/gtest.h>

#include <boost/beast/http/field.hpp>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/http.hpp>

#include <fstream>
#include <future>
#include <sstream>

#include "deck/parser.hpp"
#include "integration/server/harness.hpp"
#include "server/deck/pages.hpp"

namespace kestrova::server::testing {
namespace {

namespace http = boost::beast::http;
namespace fs = std::filesystem;

// Each test drives the server started by the PresentedDeckTest fixture through the harness helpers
// and checks status, body and headers. request and get send one request; raw_request and
// raw_exchange send hand-written bytes where the framing itself is under test: duplicate Host
// fields, oversized heads, pipelining and bodies that are never read. Most tests are tables whose
// failure messages name the target. The last test starts its own ServerHarness so it can stop the
// presentation while a connection is still open. kVary is the Vary value every answer is expected
// to carry, whatever its status.
constexpr const char* kVary =
    "origin, access-control-request-method, access-control-request-headers";

// Reads the whole file in binary mode, so it keeps the bytes exactly as on disk and can be
// compared byte for byte with response bodies.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The deck sits at the folder's root with an asset beside it under an upper-case extension and a
// stylesheet. Every file is written before present(), so all of them exist before any request
// arrives.
class HttpTest : public PresentedDeckTest {
 protected:
  void SetUp() override {
    deck_ = folder_.add_fixture("three-slides.html");
    folder_.write("assets/logo.png", "\x89PNG fake");
    folder_.write("assets/UPPER.PNG", "\x89PNG upper");
    folder_.write("styles/deck.css", "body{}");
    present();
  }
};

TEST_F(HttpTest, RouteAndStatusTable) {
  const std::string deck_text = file_text(deck_);
  // The expected root page is the deck on disk with the presenter script injected, so the table
  // checks the served HTML in full.
  const std::string page = inject_presenter_script(deck_text, presenter_script());
  // A row with no content type requires the header to be absent (the else branch below). The slide
  // rows mark the u64 edge: 18446744073709551615 is 2^64-1 and parses, so it gets 404 because the
  // deck has three slides. One more overflows and gets 400. Under the rows' expectations,
  // UPPER.PNG is served as application/octet-stream because its upper-case extension is not
  // matched.
  const struct {
    http::verb method;
    std::string target;
    unsigned status;
    std::optional<std::string> body;  // nothing: not compared
    std::optional<std::string> content_type;
  } cases[] = {
      {http::verb::get, "/", 200, page, "text/html; charset=utf-8"},
      {http::verb::get, "/presentation", 200, page, "text/html; charset=utf-8"},
      {http::verb::get, "/?preview=true&slide=3", 200, page, "text/html; charset=utf-8"},
      {http::verb::get, "/audience", 200, std::string(audience_page()), "text/html; charset=utf-8"},
      {http::verb::get, "/slide/0", 200, std::nullopt, "text/html; charset=utf-8"},
      {http::verb::get, "/slide/2?x=1", 200, std::nullopt, "text/html; charset=utf-8"},
      {http::verb::get, "/slide/3", 404, "Slide 3 not found", "text/plain; charset=utf-8"},
      {http::verb::get, "/slide/18446744073709551615", 404, "Slide 18446744073709551615 not found",
       "text/plain; charset=utf-8"},
      {http::verb::get, "/slide/18446744073709551616", 400, std::nullopt,
       "text/plain; charset=utf-8"},
      {http::verb::get, "/slide/-1", 400, std::nullopt, "text/plain; charset=utf-8"},
      {http::verb::get, "/slide/abc", 400, std::nullopt, "text/plain; charset=utf-8"},
      {http::verb::get, "/slide/1.0", 400, std::nullopt, "text/plain; charset=utf-8"},
      {http::verb::get, "/slides/assets/logo.png", 200, "\x89PNG fake", "image/png"},
      {http::verb::get, "/slides/assets/UPPER.PNG", 200, "\x89PNG upper",
       "application/octet-stream"},
      {http::verb::get, "/slides/styles/deck.css?v=2", 200, "body{}", "text/css; charset=utf-8"},
      {http::verb::get, "/slides/assets", 404, "File not found", "text/plain; charset=utf-8"},
      {http::verb::get, "/slides/nothing.png", 404, "File not found", "text/plain; charset=utf-8"},
      {http::verb::get, "/nothing", 404, "", std::nullopt},
      {http::verb::get, "/presentation/", 404, "", std::nullopt},
      {http::verb::get, "/slides", 404, "", std::nullopt},
      {http::verb::post, "/", 405, "", std::nullopt},
      {http::verb::put, "/slide/0", 405, "", std::nullopt},
      {http::verb::delete_, "/slides/assets/logo.png", 405, "", std::nullopt},
      {http::verb::get, "/upload-image", 405, "", std::nullopt},
      {http::verb::post, "/audience", 405, "", std::nullopt},
      {http::verb::post, "/ws", 405, "", std::nullopt},
  };
  // No Origin is sent, so no answer may admit one. Vary must be present and Cache-Control absent
  // on every row, errors included.
  for (const auto& c : cases) {
    const Reply r = request(port_, c.method, c.target);
    const std::string what = std::string(http::to_string(c.method)) + " " + c.target;
    EXPECT_EQ(r.status, c.status) << what;
    if (c.body) {
      EXPECT_EQ(r.body, *c.body) << what;
    }
    if (c.content_type) {
      EXPECT_EQ(r.headers[http::field::content_type], *c.content_type) << what;
    } else {
      EXPECT_EQ(r.headers.count(http::field::content_type), 0u) << what;
    }
    EXPECT_EQ(r.headers[http::field::vary], kVary) << what;
    EXPECT_EQ(r.headers.count(http::field::cache_control), 0u) << what;
    EXPECT_EQ(r.headers.count(http::field::access_control_allow_origin), 0u) << what;
  }
  // The table leaves this body unchecked, so the parse-error text for a non-number slide index is
  // pinned here.
  EXPECT_EQ(get("/slide/abc").body, "Invalid URL: Cannot parse `abc` to a `u64`");
}

// For each target, HEAD must give GET's status and a Content-Length equal to GET's body size with
// an empty body. For /nothing that length is 0.
TEST_F(HttpTest, HeadAnswersLikeGetWithoutBody) {
  for (const std::string target : {"/", "/audience", "/slide/1", "/slide/9",
                                   "/slides/assets/logo.png", "/nothing", "/image-manifest"}) {
    const Reply g = get(target);
    const Reply h = request(port_, http::verb::head, target);
    EXPECT_EQ(h.status, g.status) << target;
    EXPECT_TRUE(h.body.empty()) << target;
    EXPECT_EQ(h.headers[http::field::content_length], std::to_string(g.body.size())) << target;
    EXPECT_EQ(h.headers[http::field::content_type], g.headers[http::field::content_type]) << target;
  }
  // The WebSocket route takes HEAD into its handshake check.
  const Reply ws_head = request(port_, http::verb::head, "/ws");
  // 405 with the length of "Request method must be `GET`", which is 28 bytes, even though no body
  // is sent.
  EXPECT_EQ(ws_head.status, 405u);
  EXPECT_EQ(ws_head.headers[http::field::content_length],
            std::to_string(std::string_view("Request method must be `GET`").size()));
  EXPECT_EQ(request(port_, http::verb::head, "/upload-image").status, 405u);
}

// Parses the same file the server loaded. The ASSERT on three slides keeps the index loop from
// reading past extracted_slides.
TEST_F(HttpTest, SingleSlidePageIsBuiltFromTheParsedDeck) {
  const std::string text = file_text(deck_);
  const deck::ParsedPresentation parsed = deck::parse_presentation(text, deck::detect_format(text));
  ASSERT_EQ(parsed.extracted_slides.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const Reply r = get("/slide/" + std::to_string(i));
    // Each single-slide page must equal single_slide_page built from the parsed font links, styles
    // and that slide's HTML, and must carry no script.
    EXPECT_EQ(r.body,
              single_slide_page(parsed.font_links, parsed.styles, parsed.extracted_slides[i].html));
    EXPECT_NE(r.body.find(parsed.extracted_slides[i].html), std::string::npos);
    EXPECT_EQ(r.body.find("<script"), std::string::npos);
  }
}

// The block must sit directly before the fixture's upper-case "</BODY>\n</HTML>\n". Cutting it out
// must give back the file unchanged, so nothing else is touched.
TEST_F(HttpTest, ScriptIsInjectedBeforeTheUpperCaseClosingTag) {
  const std::string body = get("/").body;
  const std::string block = "\n<script>\n" + std::string(presenter_script()) + "\n</script>\n";
  const std::size_t at = body.find(block);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(body.substr(at + block.size()), "</BODY>\n</HTML>\n");
  EXPECT_EQ(body.substr(0, at) + body.substr(at + block.size()), file_text(deck_));
}

TEST_F(HttpTest, CrossOriginLayer) {
  const std::string p = std::to_string(port_);
  const struct {
    std::string origin;
    bool admitted;
  } cases[] = {
      {"http://localhost:" + p, true},
      {"http://127.0.0.1:" + p, true},
      {"http://localhost:1430", false},
      {"kestrova://localhost", true},
      {"http://localhost", false},
      {"https://localhost:1430", false},
      {"http://localhost.example.com", false},
      {"http://[::1]:9527", false},
      {"null", false},
  };
  // The layer only adds headers. It echoes an admitted origin exactly, never refuses a request and
  // never sends allow-credentials.
  for (const auto& c : cases) {
    const Reply r = get("/audience", {{"Origin", c.origin}});
    EXPECT_EQ(r.status, 200u) << c.origin;  // never refused by the layer
    EXPECT_EQ(r.headers.count(http::field::access_control_allow_origin), c.admitted ? 1u : 0u)
        << c.origin;
    if (c.admitted) {
      EXPECT_EQ(r.headers[http::field::access_control_allow_origin], c.origin);
    }
    EXPECT_EQ(r.headers[http::field::vary], kVary);
    EXPECT_EQ(r.headers.count(http::field::access_control_allow_credentials), 0u);
  }
  // Also on errors and unknown paths.
  const Reply missing = get("/nope", {{"Origin", "kestrova://localhost"}});
  EXPECT_EQ(missing.status, 404u);
  EXPECT_EQ(missing.headers[http::field::access_control_allow_origin], "kestrova://localhost");
}

// OPTIONS is answered on paths that have no OPTIONS route, even unknown ones and /ws. The answer
// is 200 with an empty body and wildcard methods and headers.
TEST_F(HttpTest, PreflightOnAnyPath) {
  for (const std::string target : {"/upload-image", "/nothing", "/ws"}) {
    const Reply r = request(port_, http::verb::options, target,
                            {{"Origin", "kestrova://localhost"},
                             {"Access-Control-Request-Method", "POST"},
                             {"Access-Control-Request-Headers", "content-type"}});
    EXPECT_EQ(r.status, 200u) << target;
    EXPECT_TRUE(r.body.empty());
    EXPECT_EQ(r.headers[http::field::access_control_allow_methods], "*");
    EXPECT_EQ(r.headers[http::field::access_control_allow_headers], "*");
    EXPECT_EQ(r.headers[http::field::access_control_allow_origin], "kestrova://localhost");
    EXPECT_EQ(r.headers[http::field::vary], kVary);
  }
  const Reply foreign =
      request(port_, http::verb::options, "/", {{"Origin", "https://evil.example"}});
  // A foreign preflight still gets 200; only the allow-origin header is withheld.
  EXPECT_EQ(foreign.status, 200u);
  EXPECT_EQ(foreign.headers.count(http::field::access_control_allow_origin), 0u);
}

TEST_F(HttpTest, HostMustNameTheServer) {
  const std::string p = std::to_string(port_);
  const struct {
    std::optional<std::string> host;
    unsigned status;
  } cases[] = {
      {"localhost:" + p, 200}, {"127.0.0.1:" + p, 200}, {"evil.example:" + p, 403},
      {"localhost", 403},      {"localhost:1", 403},    {"127.0.0.1.nip.io:" + p, 403},
  };
  for (const auto& c : cases) {
    const Reply r = request(port_, http::verb::get, "/slides/assets/logo.png", {}, c.host);
    EXPECT_EQ(r.status, c.status) << c.host.value_or("-");
    if (c.status == 403) {
      EXPECT_EQ(r.body, "Host not allowed");
    }
  }
  // No Host at all (HTTP/1.0 allows that).
  const Reply none = raw_request(port_, "GET /audience HTTP/1.0\r\n\r\n");
  // A request without a Host field is refused just like a wrong one.
  EXPECT_EQ(none.status, 403u);
}

// HTTP/1.1 allows one Host field; with two, the one that is checked might not be the one a proxy
// or the page's own request used.
TEST_F(HttpTest, RequestWithMoreThanOneHostIsRefused) {
  const std::string p = std::to_string(port_);
  // The four heads cover the valid Host placed first and placed second, two identical Host fields,
  // and differing letter case with another field between them. Each counts as two Host fields.
  for (const std::string& hosts : {
           "Host: 127.0.0.1:" + p + "\r\nHost: evil.example\r\n",
           "Host: evil.example\r\nHost: 127.0.0.1:" + p + "\r\n",
           "Host: localhost:" + p + "\r\nHost: localhost:" + p + "\r\n",
           "host: localhost:" + p + "\r\nX-Other: 1\r\nHOST: 127.0.0.1:" + p + "\r\n",
       }) {
    const Reply r = raw_request(port_, "GET /slides/assets/logo.png HTTP/1.1\r\n" + hosts + "\r\n");
    EXPECT_EQ(r.status, 400u) << hosts;
    EXPECT_EQ(r.body, "More than one Host header") << hosts;
    // After the refusal the connection must not stay open for further requests.
    EXPECT_FALSE(r.keep_alive) << hosts;
    EXPECT_EQ(r.headers[http::field::vary], kVary) << hosts;
  }
}

// A head longer than the server takes gets an answer that says so before the connection closes.
TEST_F(HttpTest, OverLongRequestHeadIsAnswered431) {
  const std::string host = "Host: localhost:" + std::to_string(port_) + "\r\n";
  // The three heads are too long for three reasons: a long field value, a 400-byte field name
  // followed by 9000 bytes with no blank line to end the head, and a 9000-byte target.
  for (const std::string& head : {
           "GET /audience HTTP/1.1\r\n" + host + "X-Pad: " + std::string(9000, 'a') + "\r\n\r\n",
           "GET /audience HTTP/1.1\r\n" + host + std::string(400, 'a') + ": b\r\n" +
               std::string(9000, 'c') + "\r\n",
           "GET /" + std::string(9000, 'a') + " HTTP/1.1\r\n" + host + "\r\n",
       }) {
    const std::string all = raw_exchange(port_, head);
    EXPECT_TRUE(all.starts_with("HTTP/1.1 431 Request Header Fields Too Large\r\n"))
        << all.substr(0, 80);
    EXPECT_TRUE(all.ends_with("\r\n\r\nRequest header fields too large")) << all;
    EXPECT_NE(all.find("Connection: close\r\n"), std::string::npos) << all;
  }
  // A head just within the limit is served.
  const std::string fits = "GET /audience HTTP/1.1\r\n" + host + "Connection: close\r\nX-Pad: ";
  // The padding makes the whole head exactly 8192 bytes: fits, then 8192 - fits.size() - 4
  // letters, then the four-byte terminator. A head of 8192 bytes must be served.
  const std::string end = "\r\n\r\n";
  EXPECT_TRUE(raw_exchange(port_, fits + std::string(8192 - fits.size() - end.size(), 'a') + end)
                  .starts_with("HTTP/1.1 200 OK\r\n"));
}

// Under /slides/, a path that leaves the folder and reaches an existing file gets 403. The same
// escape to a missing file gets 404, so the missing file is reported rather than the escape. A NUL
// byte gives 404, invalid UTF-8 gives 400, and an encoded slash is decoded and served.
TEST_F(HttpTest, StaticRouteStaysInsideTheDeckFolder) {
  // Files outside the deck's folder: a sibling whose name begins like it, and a parent file.
  const fs::path outside =
      folder_.path().parent_path() / (folder_.path().filename().string() + "-x");
  fs::create_directories(outside);
  std::ofstream(outside / "secret.txt") << "secret";
  std::ofstream(folder_.path() / ".." / (folder_.path().filename().string() + "-x") / "s2.txt")
      << "s";
  // One link points out of the folder and must be refused. The alias link stays inside and is
  // served.
  fs::create_symlink(outside / "secret.txt", folder_.path() / "link-out.txt");
  fs::create_symlink(folder_.path() / "styles" / "deck.css", folder_.path() / "alias.png");
  const std::string sibling = folder_.path().filename().string() + "-x";
  const struct {
    std::string target;
    unsigned status;
    std::string body;
  } cases[] = {
      {"/slides/../" + sibling + "/secret.txt", 403, "Access denied"},
      {"/slides/%2e%2e/" + sibling + "/secret.txt", 403, "Access denied"},
      {"/slides/%2E%2E%2F" + sibling + "%2Fsecret.txt", 403, "Access denied"},
      {"/slides/../" + sibling + "/missing.txt", 404, "File not found"},
      {"/slides//etc/hostname", 403, "Access denied"},
      {"/slides/" + (outside / "secret.txt").string(), 403, "Access denied"},
      {"/slides/link-out.txt", 403, "Access denied"},
      {"/slides/assets/logo.png%00.txt", 404, "File not found"},
      {"/slides/%FF.png", 400, "Invalid URL: invalid UTF-8 in path"},
      {"/slides/assets%2Flogo.png", 200, "\x89PNG fake"},
      {"/slides/alias.png", 200, "body{}"},
  };
  for (const auto& c : cases) {
    const Reply r = get(c.target);
    EXPECT_EQ(r.status, c.status) << c.target;
    EXPECT_EQ(r.body, c.body) << c.target;
  }
  // A link is served with the content type of its target's name.
  EXPECT_EQ(get("/slides/alias.png").headers[http::field::content_type], "text/css; charset=utf-8");
  // The sibling folder lies beside folder_ rather than in it, so it is removed here.
  fs::remove_all(outside);
}

// Counts non-overlapping matches by resuming the search after each match. For example, "aaaa"
// contains "aa" twice.
std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = 0; (p = text.find(what, p)) != std::string::npos; p += what.size()) ++n;
  return n;
}

TEST_F(HttpTest, KeepAliveServesSeveralRequestsOnOneConnection) {
  const std::string host = "Host: localhost:" + std::to_string(port_) + "\r\n";
  // Three pipelined requests: /nothing gives 404, HEAD /audience gives 200 and /slide/7 gives 404
  // because only slides 0 to 2 exist. Connection: close on the last one ends the exchange, so its
  // body comes last.
  const std::string all = raw_exchange(
      port_, "GET /nothing HTTP/1.1\r\n" + host + "\r\nHEAD /audience HTTP/1.1\r\n" + host +
                 "\r\nGET /slide/7 HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n");
  EXPECT_EQ(occurrences(all, "HTTP/1.1 404 Not Found\r\n"), 2u);
  EXPECT_EQ(occurrences(all, "HTTP/1.1 200 OK\r\n"), 1u);
  EXPECT_TRUE(all.ends_with("Slide 7 not found"));
  // A body on a route that reads none is answered, then the connection is closed: the body is
  // never taken for a request.
  const std::string body = raw_exchange(
      port_, "POST / HTTP/1.1\r\n" + host + "Content-Length: 33\r\n\r\nGET /audience HTTP/1.1\r\n" +
                 host + "\r\n");
  // Bytes after the POST head must never be parsed as a second request, so no 200 may appear.
  EXPECT_EQ(occurrences(body, "HTTP/1.1 405 Method Not Allowed\r\n"), 1u);
  EXPECT_EQ(occurrences(body, "HTTP/1.1 200"), 0u);
}

TEST_F(HttpTest, AfterStopNewConnectionsAreRefused) {
  // Once stop_presentation succeeds, connecting to the same port must fail, so ec must be set.
  ASSERT_TRUE(harness_.call("stop_presentation").ok);
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket s(io);
  boost::system::error_code ec;
  s.connect({boost::asio::ip::make_address_v4("127.0.0.1"), port_}, ec);
  EXPECT_TRUE(ec) << "the stopped server still accepts";
}

// A connection opened before the stop keeps being served, from the cleared session.
TEST(HttpStoppedTest, OpenConnectionSeesTheDeckCleared) {
  // Builds its own harness instead of the fixture, because it needs to control when the stop
  // happens.
  TempFolder folder;
  ServerHarness harness;
  const std::uint16_t port = harness.start(folder.add_fixture("three-slides.html"));
  const std::string host = "Host: localhost:" + std::to_string(port) + "\r\n";
  // The first request is answered before the stop; the rest wait for the body of the first GET
  // to be read... so send them after the stop on the same connection.
  boost::asio::io_context io;
  auto result = boost::asio::co_spawn(
      io,
      [&]() -> boost::asio::awaitable<std::string> {
        using boost::asio::use_awaitable;
        boost::beast::tcp_stream stream(co_await boost::asio::this_coro::executor);
        // Bounds every socket operation. If the server never closes, the read loop below ends on a
        // timeout error.
        stream.expires_after(10s);
        co_await stream.async_connect({boost::asio::ip::make_address_v4("127.0.0.1"), port},
                                      use_awaitable);
        const std::string first = "GET /slide/0 HTTP/1.1\r\n" + host + "\r\n";
        co_await boost::asio::async_write(stream, boost::asio::buffer(first), use_awaitable);
        boost::beast::flat_buffer buffer;
        boost::beast::http::response<boost::beast::http::string_body> res;
        // The response parser may read past the first response into buffer, so those leftover
        // bytes seed all below.
        co_await boost::beast::http::async_read(stream, buffer, res, use_awaitable);
        EXPECT_EQ(res.result_int(), 200u);
        // Stops while this connection is still open and idle between requests.
        EXPECT_TRUE(harness.call("stop_presentation").ok);
        const std::string rest =
            "GET / HTTP/1.1\r\n" + host + "\r\nGET /slide/0 HTTP/1.1\r\n" + host +
            "\r\nGET /slides/x.png HTTP/1.1\r\n" + host + "\r\nGET /x.png HTTP/1.1\r\n" + host +
            "\r\nGET /audience HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n";
        co_await boost::asio::async_write(stream, boost::asio::buffer(rest), use_awaitable);
        std::string all = boost::beast::buffers_to_string(buffer.data());
        char chunk[65536];
        // Reads until an error, normally end of stream after Connection: close. Bytes returned
        // together with the error are appended before the loop breaks.
        for (;;) {
          auto [ec, n] = co_await stream.async_read_some(boost::asio::buffer(chunk),
                                                         boost::asio::as_tuple(use_awaitable));
          all.append(chunk, n);
          if (ec) break;
        }
        co_return all;
      },
      boost::asio::use_future);
  // Runs longer than the stream's 10s expiry, so the coroutine should have finished. The ASSERT
  // fails instead of blocking on get().
  io.run_for(15s);
  ASSERT_EQ(result.wait_for(0s), std::future_status::ready);
  const std::string all = result.get();
  // Three of the five answers sent after the stop carry the cleared-session message.
  EXPECT_EQ(occurrences(all, "No presentation loaded"), 3u);
  // A path without a route finds no deck folder to look in.
  EXPECT_EQ(occurrences(all, "HTTP/1.1 404 Not Found\r\n"), 4u);
  EXPECT_EQ(occurrences(all, "<iframe id=\"s\""), 1u);
}

}  // namespace
}  // namespace kestrova::server::testing
