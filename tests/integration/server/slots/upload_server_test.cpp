// Image uploads and the image manifest through the real local server, over loopback sockets.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/http/listener.hpp"
#include "server/routes.hpp"
#include "server/live/broadcast.hpp"
#include "server/live/presentation.hpp"
#include "server/state.hpp"
#include "server/slots/multipart.hpp"
#include "util/files.hpp"
#include "util/runtime.hpp"

namespace kestrova::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace fs = std::filesystem;
using asio::ip::tcp;
using namespace std::string_literals;

// The s suffix keeps the embedded zero bytes that a plain character-pointer string would cut off.
// The cases below accept kPng for .png and .PNG and refuse it for .jpg.
const std::string kPng = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s;
const std::string kJpeg = "\xFF\xD8\xFF\xE0\0\x10JFIF"s;
// The same boundary, kb0undary, is what form() writes between parts.
constexpr std::string_view kFormType = "multipart/form-data; boundary=kb0undary";

// One form part. `file_name` is set only for file parts; `bytes` is the raw content.
struct Part {
  std::string name;
  std::optional<std::string> file_name;
  std::string bytes;
};

// Each part opens with "--kb0undary" and a Content-Disposition line carrying its name. File parts
// add a filename and always the same Content-Type "image/x", so outcomes depend only on the
// filename and the bytes. The content follows a blank line, and "--kb0undary--" closes the form.
std::string form(const std::vector<Part>& parts) {
  std::size_t size = 16;
  for (const Part& p : parts) size += 128 + p.name.size() + p.bytes.size();
  std::string body;
  body.reserve(size);  // bodies past the upload limit are built without copies
  for (const Part& p : parts) {
    body.append("--kb0undary\r\nContent-Disposition: form-data; name=\"").append(p.name) += '"';
    if (p.file_name) {
      body.append("; filename=\"").append(*p.file_name).append("\"\r\nContent-Type: image/x");
    }
    body.append("\r\n\r\n").append(p.bytes).append("\r\n");
  }
  return body.append("--kb0undary--\r\n");
}

// The parts of a response that the tests compare.
struct Answer {
  unsigned status = 0;
  std::string content_type;
  std::string cache_control;
  std::string body;
  bool keep_alive = false;
};

// Copies the fields from a parsed response; a header the server did not send becomes an empty
// string.
Answer to_answer(const http::response<http::string_body>& res) {
  return {res.result_int(), std::string(res[http::field::content_type]),
          std::string(res[http::field::cache_control]), res.body(), res.keep_alive()};
}

std::string request_head(unsigned short port, std::string_view method, std::string_view target,
                         std::string_view extra_headers) {
  return std::string(method) + " " + std::string(target) +
         " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" +
         std::string(extra_headers) + "\r\n";
}

// Content-Length always matches `body`. Passing nullopt leaves out the Content-Type header, as the
// "no content type" case needs.
std::string upload_request(unsigned short port, std::string_view body,
                           std::optional<std::string_view> content_type = kFormType) {
  std::string headers = "Content-Length: " + std::to_string(body.size()) + "\r\n";
  if (content_type) headers.append("Content-Type: ").append(*content_type).append("\r\n");
  std::string request = request_head(port, "POST", "/upload-image", headers);
  request.reserve(request.size() + body.size());
  return request.append(body);
}

// One request on a new connection: `raw`, then `filler` bytes "x", then `tail`. The request is
// written while the answer is read, so an answer that comes before the whole request was taken (a
// refused or oversized upload) is still seen. Large bodies are streamed from one small block.
Answer round_trip(unsigned short port, const std::string& raw, std::size_t filler = 0,
                  const std::string& tail = "") {
  // Each call owns its io_context and socket, so calls from several threads at once do not share
  // anything.
  asio::io_context io;
  tcp::socket socket(io);
  socket.connect({asio::ip::make_address("127.0.0.1"), port});
  // Errors go to `ec` instead of being thrown. When the server answers and closes early, the
  // writer stops and skips the rest of the filler and the tail.
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        beast::error_code ec;
        auto token = asio::redirect_error(asio::use_awaitable, ec);
        co_await asio::async_write(socket, asio::buffer(raw), token);
        // One 64 KiB block is reused. For example, 300 KiB of filler is written as four full
        // blocks and one of 44 KiB.
        const std::string block(64 * 1024, 'x');
        for (std::size_t left = filler; left > 0 && !ec;) {
          const std::size_t n = std::min(left, block.size());
          co_await asio::async_write(socket, asio::buffer(block.data(), n), token);
          left -= n;
        }
        if (!ec) co_await asio::async_write(socket, asio::buffer(tail), token);
      },
      asio::detached);
  beast::flat_buffer buffer;
  beast::error_code read_error;
  http::response_parser<http::string_body> parser;
  // When the response has been read, both directions are shut and the socket is closed. That ends
  // any pending write with an error, so io.run returns even if the body was never fully sent.
  http::async_read(socket, buffer, parser, [&](beast::error_code ec, std::size_t) {
    read_error = ec;
    beast::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
  });
  io.run();
  // A failed read is reported, but whatever the parser holds is still returned.
  EXPECT_FALSE(read_error) << read_error.message();
  return to_answer(parser.get());
}

// An upload whose form is `head` (parts), then `filler` bytes "x" ending the last part, then the
// closing boundary.
Answer oversized_upload(unsigned short port, const std::string& head, std::size_t filler) {
  // The tail is 17 bytes, so Content-Length is head + filler + 17. The filler becomes the content
  // of the last part the head opened.
  const std::string tail = "\r\n--kb0undary--\r\n";
  const std::size_t length = head.size() + filler + tail.size();
  const std::string start =
      request_head(port, "POST", "/upload-image",
                   "Content-Length: " + std::to_string(length) +
                       "\r\nContent-Type: " + std::string(kFormType) + "\r\n") +
      head;
  return round_trip(port, start, filler, tail);
}

// A kept-alive connection for requests one after the other.
class Connection {
 public:
  // A blocking socket that stays connected, so several requests share one connection.
  explicit Connection(unsigned short port) : socket_(io_) {
    socket_.connect({asio::ip::make_address("127.0.0.1"), port});
  }
  void send(std::string_view raw) { asio::write(socket_, asio::buffer(raw)); }
  // `buffer_` persists between calls, so bytes read past one response are kept for the next.
  // `Body` lets a caller read an interim "100 Continue" with an empty body.
  template <class Body = http::string_body>
  http::response<Body> receive() {
    http::response<Body> res;
    http::read(socket_, buffer_, res);
    return res;
  }
  // True once the server has closed its side.
  bool closed_by_server() {
    char byte;
    beast::error_code ec;
    // Blocks until one byte, end of stream or a reset arrives.
    socket_.read_some(asio::buffer(&byte, 1), ec);
    return ec == asio::error::eof || ec == asio::error::connection_reset;
  }

 private:
  asio::io_context io_;
  tcp::socket socket_;
  beast::flat_buffer buffer_;
};

// The local server of a deck in a temporary folder: the session record names the deck, and the
// server task serves the real router on a system-chosen port.
class UploadServer : public ::testing::Test {
 protected:
  // mkdtemp replaces XXXXXX in place, which yields a unique folder. The deck has one slide and is
  // recorded as the state's file_path before the server starts, so routes find it from the first
  // request.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kestrova-upload-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    assets_ = root_ / "assets";
    deck_ = root_ / "deck.html";
    std::ofstream(deck_) << "<html><body><div class=\"slide\">One</div></body></html>";
    state_ = ServerState::create();
    // A captureless coroutine lambda called at once. Its parameters are copied into the coroutine
    // frame, so the path string lives until the work ends.
    run([](ServerState& s, std::string path) -> asio::awaitable<void> {
      auto inner = co_await s.inner.lock();
      inner->file_path = path;
    }(*state_, deck_.string()));
    // Port 0 lets the system choose; the real port is read back for both the router and the tests.
    auto listener = bind_loopback(asio::make_strand(runtime_.runtime()), 0);
    ASSERT_TRUE(listener) << listener.error().text;
    port_ = listener->local_endpoint().port();
    task_.emplace(spawn_server(std::move(*listener),
                               build_router(state_, runtime_.blocking(), port_),
                               runtime_.runtime()));
  }
  // The server task is aborted and awaited before the runtime stops, and the folder is removed
  // last.
  void TearDown() override {
    if (task_) {
      task_->abort();
      run(task_->finished());
    }
    runtime_.stop();
    fs::remove_all(root_);
  }

  template <class T>
  T run(asio::awaitable<T> work) {
    // Spawns on the server's runtime and blocks this thread until the result is ready.
    return asio::co_spawn(runtime_.runtime(), std::move(work), asio::use_future).get();
  }

  // A subscription taken before an upload receives what the server broadcasts after it.
  Subscription subscribe() {
    auto sub = run([](ServerState& s) -> asio::awaitable<std::optional<Subscription>> {
      auto inner = co_await s.inner.lock();
      co_return inner->broadcast_tx.subscribe();
    }(*state_));
    return std::move(*sub);
  }

  std::set<std::string> asset_names() const {
    std::set<std::string> names;
    // This marker entry lets cases assert that the assets folder was never created.
    if (!fs::exists(assets_)) return {"(no assets folder)"};
    for (const auto& e : fs::directory_iterator(assets_)) names.insert(e.path().filename());
    return names;
  }

  Answer upload(const std::vector<Part>& parts) {
    return round_trip(port_, upload_request(port_, form(parts)));
  }
  Answer manifest() { return round_trip(port_, request_head(port_, "GET", "/image-manifest", "")); }

  util::Runtime runtime_{2, 4};
  fs::path root_;
  fs::path assets_;
  fs::path deck_;
  std::shared_ptr<ServerState> state_;
  std::optional<ServerTaskHandle> task_;
  unsigned short port_ = 0;
};

// The cases share one server and folder and run in order, so each expected set of files includes
// the earlier successes.
TEST_F(UploadServer, AnswersEachUploadCase) {
  struct Case {
    std::string what;
    std::string request;
    unsigned status;
    std::string body;
    std::set<std::string> files;
  };
  // The form is valid, and only the Content-Type changes between these cases.
  const auto with_type = [&](std::optional<std::string_view> type) {
    return upload_request(port_, form({{"slot", {}, "hero"}, {"file", "a.png", kPng}}), type);
  };
  // Every type refusal shares this text. "another boundary" gets past it: a boundary absent from
  // the body yields no parts, so the first failure is the slot.
  const std::string boundary_error = "Invalid `boundary` for `multipart/form-data` request";
  const std::set<std::string> none = {"(no assets folder)"};
  // Taken together: a slot with a space is refused, and the file needs an extension whose
  // signature its bytes match. A comment before an SVG fails, while leading whitespace and an XML
  // declaration pass. The stored name uses the lower-case extension, part order does not matter, a
  // quoted boundary works, and of two file parts the later is stored.
  const Case cases[] = {
      {"no content type", with_type(std::nullopt), 400, boundary_error, none},
      {"not a form", with_type("application/octet-stream"), 400, boundary_error, none},
      {"no boundary", with_type("multipart/form-data"), 400, boundary_error, none},
      {"other multipart", with_type("multipart/mixed; boundary=kb0undary"), 400, boundary_error,
       none},
      {"another boundary", with_type("multipart/form-data; boundary=elsewhere"), 400,
       "Invalid or missing slot name", none},
      {"bad slot", upload_request(port_, form({{"slot", {}, "he ro"}, {"file", "a.png", kPng}})),
       400, "Invalid or missing slot name", none},
      {"no file", upload_request(port_, form({{"slot", {}, "hero"}})), 400, "No file uploaded",
       none},
      {"no extension", upload_request(port_, form({{"slot", {}, "hero"}, {"file", "image", kPng}})),
       400, "Unsupported file type", none},
      {"wrong signature",
       upload_request(port_, form({{"slot", {}, "hero"}, {"file", "x.jpg", kPng}})), 400,
       "File content does not match extension", none},
      {"SVG with a comment first",
       upload_request(port_, form({{"slot", {}, "logo"}, {"file", "l.svg", "<!-- x --><svg/>"}})),
       400, "File content does not match extension", none},
      {"PNG named in capitals",
       upload_request(port_, form({{"slot", {}, "hero"}, {"file", "Photo.PNG", kPng}})),
       200,
       R"({"path":"/slides/assets/hero.png"})",
       {"hero.png"}},
      {"quoted boundary, file first",
       upload_request(port_, form({{"file", "l.svg", "\r\n <?xml?><svg/>"}, {"slot", {}, "logo"}}),
                      "multipart/form-data; boundary=\"kb0undary\""),
       200,
       R"({"path":"/slides/assets/logo.svg"})",
       {"hero.png", "logo.svg"}},
      {"last complete file part wins",
       upload_request(port_, form({{"slot", {}, "pic"},
                                   {"file", "a.gif", "GIF89a-first"},
                                   {"file", "b.gif", "GIF87a-second"}})),
       200,
       R"({"path":"/slides/assets/pic.gif"})",
       {"hero.png", "logo.svg", "pic.gif"}},
  };
  for (const Case& c : cases) {
    const Answer a = round_trip(port_, c.request);
    EXPECT_EQ(a.status, c.status) << c.what;
    EXPECT_EQ(a.body, c.body) << c.what;
    // Successful answers are JSON; refusals are UTF-8 plain text.
    EXPECT_EQ(a.content_type, c.status == 200 ? "application/json" : "text/plain; charset=utf-8")
        << c.what;
    EXPECT_EQ(asset_names(), c.files) << c.what;
  }
  EXPECT_EQ(*util::read_file(assets_ / "hero.png"), kPng);
  EXPECT_EQ(*util::read_file(assets_ / "pic.gif"), "GIF87a-second");
}

TEST_F(UploadServer, ReplacesTheSlotsImageAndListsTheManifest) {
  // With no assets folder, the manifest is an empty object that must not be cached.
  Answer empty = manifest();
  EXPECT_EQ(empty.status, 200u);
  EXPECT_EQ(empty.body, "{}");
  EXPECT_EQ(empty.content_type, "application/json");
  EXPECT_EQ(empty.cache_control, "no-store");

  ASSERT_EQ(upload({{"slot", {}, "hero"}, {"file", "Photo.PNG", kPng}}).status, 200u);
  // These files test the manifest and the replacement. hero.txt is not an image, logo.PNG has a
  // capitalised extension, and c.png is a folder; none of them is listed. The blank and the
  // symbols are kept in names.
  std::ofstream(assets_ / "hero.txt") << "the user's notes";
  std::ofstream(assets_ / "b.png") << "b";
  std::ofstream(assets_ / "logo.PNG") << "not listed";
  std::ofstream(assets_ / "team photo.png") << "listed with its blank";
  std::ofstream(assets_ / "50%?#.gif") << "listed, encoded";
  fs::create_directory(assets_ / "c.png");

  // Replacing the slot with another extension removes hero.png but leaves hero.txt alone.
  const Answer replaced = upload({{"slot", {}, "hero"}, {"file", "shot.jpeg", kJpeg}});
  EXPECT_EQ(replaced.body, R"({"path":"/slides/assets/hero.jpeg"})");
  EXPECT_FALSE(fs::exists(assets_ / "hero.png"));
  EXPECT_EQ(*util::read_file(assets_ / "hero.jpeg"), kJpeg);
  EXPECT_TRUE(fs::exists(assets_ / "hero.txt"));

  const Answer listed = manifest();
  EXPECT_EQ(listed.status, 200u);
  // Keys appear in byte order. '%', '?' and '#' in the URL become %25, %3F and %23, while the
  // blank is left as it is.
  EXPECT_EQ(listed.body,
            R"({"50%?#":"/slides/assets/50%25%3F%23.gif","b":"/slides/assets/b.png",)"
            R"("hero":"/slides/assets/hero.jpeg","team photo":"/slides/assets/team photo.png"})");
}

// A deck folder may come with "assets" as a symbolic link (or as a file): an upload then stores
// nothing and removes nothing anywhere, and the manifest lists only a folder that lies inside the
// deck's folder, as the static route would serve it.
TEST_F(UploadServer, NeverStoresThroughALinkedAssetsFolder) {
  // A sibling folder outside the deck's folder. A successful upload to slot hero would remove
  // hero.jpg there, so its survival shows nothing was removed.
  const fs::path elsewhere = root_.string() + "-elsewhere";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "hero.jpg") << kJpeg;
  fs::create_directories(root_ / "images");
  std::ofstream(root_ / "images" / "inside.png") << kPng;
  const auto names_in = [](const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
    return names;
  };
  const struct {
    std::string what;
    fs::path target;
    std::string manifest;
  } cases[] = {
      {"absolute, outside", elsewhere, "{}"},
      {"relative, outside", fs::path("..") / elsewhere.filename(), "{}"},
      {"inside the deck's folder", "images", R"({"inside":"/slides/assets/inside.png"})"},
      {"dangling", root_ / "nothing", "{}"},
  };
  Subscription sub = subscribe();
  for (const auto& c : cases) {
    fs::remove(assets_);
    // Each case replaces whatever assets was with a link to a new target.
    fs::create_directory_symlink(c.target, assets_);
    const Answer a = upload({{"slot", {}, "hero"}, {"file", "a.png", kPng}});
    EXPECT_EQ(a.status, 500u) << c.what;
    EXPECT_EQ(a.body, "Failed to create assets dir: assets is a symbolic link") << c.what;
    // Only the link into "images" inside the deck's folder is listed; links that point outside or
    // nowhere list nothing.
    EXPECT_EQ(manifest().body, c.manifest) << c.what;
    EXPECT_TRUE(fs::is_symlink(assets_)) << c.what;
  }
  // No case stored or removed anything in either target, and the dangling target was not created.
  EXPECT_EQ(names_in(elsewhere), std::set<std::string>{"hero.jpg"});
  EXPECT_EQ(names_in(root_ / "images"), std::set<std::string>{"inside.png"});
  EXPECT_FALSE(fs::exists(root_ / "nothing"));

  fs::remove(assets_);
  std::ofstream(assets_) << "a file";
  const Answer on_file = upload({{"slot", {}, "hero"}, {"file", "a.png", kPng}});
  EXPECT_EQ(on_file.status, 500u);
  // The text carries the operating system's error for a path that is not a folder.
  EXPECT_EQ(on_file.body, "Failed to create assets dir: Not a directory (os error 20)");
  EXPECT_EQ(manifest().body, "{}");
  EXPECT_EQ(*util::read_file(assets_), "a file");
  // No failed upload broadcast anything.
  EXPECT_EQ(sub.pending(), 0u);
  fs::remove_all(elsewhere);
}

TEST_F(UploadServer, BroadcastsImageUpdatedOnlyAfterAStoredUpload) {
  Subscription sub = subscribe();
  // A refused upload sends nothing, so the first message received belongs to the stored one.
  EXPECT_EQ(upload({{"slot", {}, "hero"}, {"file", "x.jpg", kPng}}).status, 400u);
  EXPECT_EQ(upload({{"slot", {}, "hero"}, {"file", "Photo.PNG", kPng}}).status, 200u);
  auto text = run(sub.recv());
  ASSERT_TRUE(text);
  // The members appear in the order path, slot, type.
  EXPECT_EQ(**text, R"({"path":"/slides/assets/hero.png","slot":"hero","type":"image_updated"})");
  EXPECT_EQ(sub.pending(), 0u);
}

TEST_F(UploadServer, CountsTheLimitWhileTheBodyArrives) {
  const std::string slot =
      "--kb0undary\r\nContent-Disposition: form-data; name=\"slot\"\r\n\r\nhero\r\n";
  const std::string file =
      "--kb0undary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n\r\n" +
      kPng;
  // The limit is reached inside the file part: nothing is stored, and the rest of the body is
  // left unread, so the connection closes.
  const Answer cut = oversized_upload(port_, slot + file, kUploadBodyLimit + 256 * 1024);
  EXPECT_EQ(cut.status, 400u);
  EXPECT_EQ(cut.body, "No file uploaded");
  EXPECT_FALSE(cut.keep_alive);
  EXPECT_FALSE(fs::exists(assets_));
  // An oversized body whose file part is complete before the limit is stored: the size is never
  // refused up front.
  const Answer stored = oversized_upload(
      port_,
      slot + file + "\r\n--kb0undary\r\nContent-Disposition: form-data; name=\"pad\"\r\n\r\n",
      kUploadBodyLimit);
  EXPECT_EQ(stored.status, 200u);
  EXPECT_EQ(*util::read_file(assets_ / "hero.png"), kPng);
}

TEST_F(UploadServer, KeepsTheConnectionOnlyWhenTheBodyWasRead) {
  Connection c(port_);
  // A normal upload; the connection stays open for the next request.
  c.send(upload_request(port_, form({{"slot", {}, "hero"}, {"file", "a.png", kPng}})));
  EXPECT_EQ(c.receive().result_int(), 200u);
  // Chunked, with the client waiting for "100 Continue" first.
  const std::string body = form({{"slot", {}, "pic"}, {"file", "a.gif", "GIF89a"}});
  c.send(request_head(port_, "POST", "/upload-image",
                      "Content-Type: " + std::string(kFormType) +
                          "\r\nTransfer-Encoding: chunked\r\nExpect: 100-continue\r\n"));
  // The server sends "100 Continue" before the body has been sent, read here as an interim
  // response with an empty body.
  EXPECT_EQ(c.receive<http::empty_body>().result(), http::status::continue_);
  std::string chunked;
  // Splits the body into 7-byte chunks, each preceded by its size in hex. For example, a full
  // piece gets "7\r\n" and a last piece of 3 bytes gets "3\r\n"; the zero chunk ends the body.
  for (std::size_t at = 0; at < body.size(); at += 7) {
    const std::string piece = body.substr(at, 7);
    char size[16];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    chunked += size + piece + "\r\n";
  }
  c.send(chunked + "0\r\n\r\n");
  const auto res = c.receive();
  EXPECT_EQ(res.body(), R"({"path":"/slides/assets/pic.gif"})");
  // The whole chunked body was read, so the connection is kept and serves the manifest next.
  EXPECT_TRUE(res.keep_alive());
  c.send(request_head(port_, "GET", "/image-manifest", ""));
  EXPECT_EQ(c.receive().body(),
            R"({"hero":"/slides/assets/hero.png","pic":"/slides/assets/pic.gif"})");
  // Refused before its body was read: the answer closes the connection.
  c.send(upload_request(port_, form({{"slot", {}, "hero"}}), "text/plain"));
  const auto refused = c.receive();
  EXPECT_EQ(refused.result_int(), 400u);
  EXPECT_FALSE(refused.keep_alive());
  EXPECT_TRUE(c.closed_by_server());
}

TEST_F(UploadServer, AnswersNoPresentationAfterStop) {
  // A keep-alive connection opened before the stop checks that the route answers from the current
  // state rather than from the connection.
  Connection c(port_);  // stays open across the stop
  c.send(request_head(port_, "GET", "/image-manifest", ""));
  EXPECT_EQ(c.receive().result_int(), 200u);
  run(stop_presentation(*state_));
  c.send(request_head(port_, "GET", "/image-manifest", ""));
  const auto listed = c.receive();
  EXPECT_EQ(listed.result_int(), 404u);
  EXPECT_EQ(listed.body(), "No presentation loaded");
  c.send(upload_request(port_, form({{"slot", {}, "hero"}, {"file", "a.png", kPng}})));
  const auto uploaded = c.receive();
  EXPECT_EQ(uploaded.result_int(), 404u);
  EXPECT_EQ(uploaded.body(), "No presentation loaded");
  // The upload after the stop creates no assets folder.
  EXPECT_FALSE(fs::exists(assets_));
}

// Each of three rounds races eight uploads to slot hero with different extensions; png and gif
// appear twice. From the second round on, the folder already holds the previous winner.
TEST_F(UploadServer, ConcurrentUploadsToOneSlotLeaveExactlyOneWholeImage) {
  const std::vector<std::pair<std::string, std::string>> kinds = {
      {"png", kPng},    {"jpg", kJpeg},  {"gif", "GIF89a"}, {"webp", "RIFF\0\0\0\0WEBP"s},
      {"svg", "<svg>"}, {"jpeg", kJpeg}, {"png", kPng},     {"gif", "GIF87a"},
  };
  for (int round = 0; round < 3; ++round) {
    // A new subscription each round. Each stored upload sends one message, so eight are read.
    Subscription sub = subscribe();
    std::vector<std::string> payloads;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      // Large enough that the writes overlap; each payload is told apart by its filler.
      payloads.push_back(kinds[i].second + std::string(256 * 1024, static_cast<char>('a' + i)));
    }
    std::vector<std::thread> clients;
    std::vector<unsigned> statuses(kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      clients.emplace_back([&, i] {
        statuses[i] =
            upload({{"slot", {}, "hero"}, {"file", "f." + kinds[i].first, payloads[i]}}).status;
      });
    }
    for (auto& t : clients) t.join();
    for (unsigned s : statuses) EXPECT_EQ(s, 200u);

    std::vector<std::string> images;
    for (const auto& e : fs::directory_iterator(assets_)) images.push_back(e.path().filename());
    // Exactly one entry must remain: no leftover image under another extension and no temporary
    // file.
    ASSERT_EQ(images.size(), 1u) << "round " << round << ": " << images.size() << " entries";
    const std::string stored = *util::read_file(assets_ / images[0]);
    bool whole = false;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      // The remaining image must match one upload in both its extension and its whole content.
      whole = whole || (images[0] == "hero." + kinds[i].first && stored == payloads[i]);
    }
    EXPECT_TRUE(whole) << images[0];
    // The last message names the image that stayed.
    std::string last;
    // After eight reads, `last` holds the final message, which must name the file that stayed.
    for (std::size_t i = 0; i < kinds.size(); ++i) last = **run(sub.recv());
    EXPECT_EQ(last, R"({"path":"/slides/assets/)" + images[0] +
                        R"(","slot":"hero","type":"image_updated"})");
  }
}

// The road the presenter view takes: start_presentation binds the server, and the upload and the
// manifest reach the deck's folder through it.
TEST_F(UploadServer, WorksThroughAStartedPresentation) {
  // A separate state and server, started on port 0 through start_presentation. The fixture's own
  // server keeps running alongside.
  auto session = ServerState::create();
  auto started =
      run(start_presentation(session, ServerExecutors{runtime_.runtime(), runtime_.blocking()},
                             nullptr, deck_.string(), 0));
  ASSERT_TRUE(started) << started.error().text;
  const unsigned short port = started->port;
  // The webp bytes are stored and listed through the port that start_presentation reports.
  const Answer stored = round_trip(
      port,
      upload_request(port, form({{"slot", {}, "hero"}, {"file", "a.webp", "RIFF0000WEBPVP8 "}})));
  EXPECT_EQ(stored.body, R"({"path":"/slides/assets/hero.webp"})");
  EXPECT_EQ(round_trip(port, request_head(port, "GET", "/image-manifest", "")).body,
            R"({"hero":"/slides/assets/hero.webp"})");
  run(stop_presentation(*session));
}

}  // namespace
}  // namespace kestrova::server
