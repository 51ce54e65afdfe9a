/*
 * Backs the server integration tests with real loopback sockets and a real command dispatcher.
 * Each raw HTTP helper runs one coroutine on a private io_context, bounded by run_with_deadline,
 * so a silent server yields an empty result instead of a hang. WsClient connects and handshakes
 * synchronously, then hands its io_context to a background thread; a reading coroutine there fills
 * a frame queue that next() and wait_closed() wait on through one condition variable.
 * ServerHarness registers the server's commands over a two-pool runtime and FakeShell. Its
 * destructor stops the presentation and waits for broadcast subscribers to drop before stopping
 * the runtime.
 */
#include "harness.hpp"

#include <gtest/gtest.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <fstream>
#include <future>
#include <random>
#include <sstream>

#include "server/live/presentation_commands.hpp"
#include "util/json.hpp"

namespace kestrova::server::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace json = boost::json;
namespace fs = std::filesystem;
using asio::ip::tcp;

namespace {
// With this token, each co_await yields its error code in a tuple instead of throwing, so every
// step checks ec itself.
constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

tcp::endpoint loopback(std::uint16_t port) {
  return tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
}

// Runs one client coroutine on a private io_context with a deadline.
template <class T>
T run_with_deadline(asio::io_context& io, std::future<T> result) {
  // This runs until the coroutine finishes or 15 s pass. The streams' own 10 s expiry normally
  // ends a stuck operation first.
  io.run_for(15s);
  if (result.wait_for(0s) != std::future_status::ready) {
    ADD_FAILURE() << "client operation did not finish in time";
    // On timeout the result is T's default: a Reply with status 0, an empty string, or false.
    return T{};
  }
  return result.get();
}
}  // namespace

// ---- FakeShell

asio::awaitable<Result<>> FakeShell::create_window(shell::WindowSpec) {
  co_return Result<>{};
}
asio::awaitable<bool> FakeShell::has_window(std::string) {
  co_return false;
}
asio::awaitable<void> FakeShell::request_close(std::string) {
  co_return;
}
asio::awaitable<bool> FakeShell::wait_destroyed(std::string, std::chrono::milliseconds) {
  co_return true;
}
asio::awaitable<bool> FakeShell::navigate_window(std::string label, std::string url) {
  // The mutex is needed because commands can call this from runtime threads while the test thread
  // reads the records.
  std::lock_guard lock(mutex_);
  navigations_.push_back(label + " " + url);
  co_return true;
}
void FakeShell::emit(std::string event, json::value payload) {
  std::lock_guard lock(mutex_);
  // The payload is stored serialised, so tests compare JSON text.
  events_.emplace_back(std::move(event), util::to_json(payload));
}
asio::awaitable<std::optional<std::string>> FakeShell::open_file_dialog(shell::DialogSpec) {
  co_return std::nullopt;
}
asio::awaitable<std::optional<std::string>> FakeShell::pick_folder_dialog(shell::DialogSpec) {
  co_return std::nullopt;
}
asio::awaitable<std::optional<std::string>> FakeShell::save_file_dialog(shell::DialogSpec) {
  co_return std::nullopt;
}
Result<> FakeShell::open_url(std::string_view) {
  return {};
}
void FakeShell::restart() {}
std::vector<std::pair<std::string, std::string>> FakeShell::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}
std::vector<std::string> FakeShell::navigations() const {
  std::lock_guard lock(mutex_);
  return navigations_;
}

// ---- TempFolder

TempFolder::TempFolder() {
  std::random_device rd;
  // The pid plus a random number keeps concurrent test processes and fixtures in one process from
  // sharing a folder.
  path_ = fs::temp_directory_path() /
          ("kestrova-server-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
  fs::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing if removal fails.
  fs::remove_all(path_, ec);
}

std::string TempFolder::add_fixture(const std::string& name, const std::string& as) {
  const fs::path target = path_ / (as.empty() ? name : as);
  fs::create_directories(target.parent_path());
  // KESTROVA_FIXTURES is the fixtures root given at build time. Overwriting lets the same name be
  // added twice.
  fs::copy_file(fs::path(KESTROVA_FIXTURES) / "decks" / "server" / name, target,
                fs::copy_options::overwrite_existing);
  return target.string();
}

void TempFolder::write(const fs::path& relative, const std::string& bytes) const {
  const fs::path target = path_ / relative;
  fs::create_directories(target.parent_path());
  // The temporary stream is closed at the end of this statement, so the bytes are on disk when
  // write returns.
  std::ofstream(target, std::ios::binary) << bytes;
}

// ---- HTTP

Reply raw_request(std::uint16_t port, const std::string& text, bool head) {
  asio::io_context io;
  auto result = asio::co_spawn(
      io,
      [&]() -> asio::awaitable<Reply> {
        beast::tcp_stream stream(co_await asio::this_coro::executor);
        // This expiry covers connect, write and read together.
        stream.expires_after(10s);
        Reply reply;
        // Only a failed connect fails the test. A failed write or read returns status 0, which is
        // how a server closing without answering is observed.
        if (auto [ec] = co_await stream.async_connect(loopback(port), use_tuple); ec) {
          ADD_FAILURE() << "connect: " << ec.message();
          co_return reply;
        }
        if (auto [ec, n] = co_await asio::async_write(stream, asio::buffer(text), use_tuple); ec) {
          co_return reply;
        }
        beast::flat_buffer buffer;
        http::response_parser<http::string_body> parser;
        // The body limit is raised to 64 MiB so that large responses are read whole.
        parser.body_limit(64 * 1024 * 1024);
        // A HEAD response announces a length but sends no body. Skipping stops the parser from
        // waiting for one.
        if (head) parser.skip(true);
        if (auto [ec, n] = co_await http::async_read(stream, buffer, parser, use_tuple); ec) {
          co_return reply;
        }
        auto res = parser.release();
        reply.status = res.result_int();
        reply.keep_alive = res.keep_alive();
        reply.body = std::move(res.body());
        // All header fields are copied, duplicates included.
        for (const auto& f : res) reply.headers.insert(f.name_string(), f.value());
        co_return reply;
      },
      asio::use_future);
  return run_with_deadline(io, std::move(result));
}

std::string raw_exchange(std::uint16_t port, const std::string& text) {
  asio::io_context io;
  auto result = asio::co_spawn(
      io,
      [&]() -> asio::awaitable<std::string> {
        beast::tcp_stream stream(co_await asio::this_coro::executor);
        stream.expires_after(10s);
        std::string all;
        if (auto [ec] = co_await stream.async_connect(loopback(port), use_tuple); ec) co_return all;
        if (auto [ec, n] = co_await asio::async_write(stream, asio::buffer(text), use_tuple); ec) {
          co_return all;
        }
        char buffer[65536];
        for (;;) {
          auto [ec, n] = co_await stream.async_read_some(asio::buffer(buffer), use_tuple);
          // Bytes are appended before ec is checked, because the last read can return data
          // together with end-of-stream. The loop ends on close, on error, or when the 10 s expiry
          // fires.
          all.append(buffer, n);
          if (ec) break;
        }
        co_return all;
      },
      asio::use_future);
  return run_with_deadline(io, std::move(result));
}

Reply request(std::uint16_t port, http::verb method, const std::string& target,
              std::vector<std::pair<std::string, std::string>> headers,
              std::optional<std::string> host) {
  std::string text = std::string(http::to_string(method)) + " " + target + " HTTP/1.1\r\n";
  text += "Host: " + host.value_or("localhost:" + std::to_string(port)) + "\r\n";
  for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
  // Connection: close makes the server end the connection after answering.
  text += "Connection: close\r\n\r\n";
  return raw_request(port, text, method == http::verb::head);
}

std::uint16_t free_port() {
  asio::io_context io;
  // Port 0 makes the system choose a port. The acceptor closes on return, so the port is free
  // afterwards but can be taken by another process before use.
  tcp::acceptor a(io, loopback(0));
  return a.local_endpoint().port();
}

// ---- WsClient

WsClient::WsClient() = default;

std::unique_ptr<WsClient> WsClient::connect(std::uint16_t port, Options options) {
  // new is used because the constructor is private and make_unique cannot reach it.
  std::unique_ptr<WsClient> client(new WsClient());
  auto& io = client->io_;
  client->ws_.emplace(io);
  auto& ws = *client->ws_;
  auto& tcp_stream = beast::get_lowest_layer(ws);
  // The socket is opened before connecting so the receive buffer size applies from the handshake
  // on.
  tcp_stream.socket().open(tcp::v4());
  if (options.receive_buffer > 0) {
    tcp_stream.socket().set_option(asio::socket_base::receive_buffer_size(options.receive_buffer));
  }
  if (options.origin) {
    ws.set_option(
        websocket::stream_base::decorator([origin = *options.origin](websocket::request_type& req) {
          req.set(http::field::origin, origin);
        }));
  }
  auto done = asio::co_spawn(
      io,
      [&]() -> asio::awaitable<bool> {
        // The expiry bounds connect and handshake. It is cleared afterwards, otherwise idle reads
        // later would time out.
        tcp_stream.expires_after(10s);
        if (auto [ec] = co_await tcp_stream.async_connect(loopback(port), use_tuple); ec) {
          co_return false;
        }
        auto [ec] =
            co_await ws.async_handshake("localhost:" + std::to_string(port), "/ws", use_tuple);
        tcp_stream.expires_never();
        co_return !ec;
      },
      asio::use_future);
  if (!run_with_deadline(io, std::move(done))) return nullptr;
  // run_for returned once the coroutine ran out of work, which leaves the context stopped; restart
  // is required before run can work again.
  io.restart();
  client->thread_ = std::thread([&io] {
    // The work guard keeps run() going while no read is pending, as when reading is false.
    auto guard = asio::make_work_guard(io);
    io.run();
  });
  if (options.reading) client->start_reading();
  return client;
}

WsClient::~WsClient() {
  // The close is posted because the stream may only be touched on the io thread.
  asio::post(io_, [this] {
    beast::error_code ignored;
    beast::get_lowest_layer(*ws_).socket().close(ignored);
  });
  // Let the close reach the server before the loop stops.
  std::this_thread::sleep_for(1ms);
  // Stopping abandons the reading coroutine. ws_ is reset only after the thread has joined, so
  // nothing still uses it.
  io_.stop();
  if (thread_.joinable()) thread_.join();
  ws_.reset();
}

void WsClient::start_reading() {
  asio::co_spawn(
      io_,
      [this]() -> asio::awaitable<void> {
        beast::flat_buffer buffer;
        for (;;) {
          auto [ec, n] = co_await ws_->async_read(buffer, use_tuple);
          // The lock is taken after the await, so a next() waiter is never blocked during the read
          // itself.
          std::lock_guard lock(mutex_);
          if (ec) {
            // Any read error, a normal close included, marks the connection ended and stops
            // reading.
            ended_ = true;
            changed_.notify_all();
            co_return;
          }
          // Only text frames are queued and counted; binary frames are dropped.
          if (ws_->got_text()) {
            frames_.push_back(beast::buffers_to_string(buffer.data()));
            ++received_;
            changed_.notify_all();
          }
          buffer.consume(buffer.size());
        }
      },
      asio::detached);
}

void WsClient::resume_reading() {
  // Posting makes the new read loop start from the io thread.
  asio::post(io_, [this] { start_reading(); });
}

std::optional<std::string> WsClient::next(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // Frames already queued are still returned after the connection ended. nullopt comes only when
  // the queue is empty.
  changed_.wait_for(lock, timeout, [&] { return !frames_.empty() || ended_; });
  if (frames_.empty()) return std::nullopt;
  std::string f = std::move(frames_.front());
  frames_.pop_front();
  return f;
}

bool WsClient::wait_closed(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return ended_; });
}

std::size_t WsClient::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

void WsClient::send_text(const std::string& text) {
  auto done = asio::co_spawn(
      io_,
      [&]() -> asio::awaitable<void> {
        // text(true) sets the frame type for this write, since the same stream also sends binary.
        ws_->text(true);
        co_await ws_->async_write(asio::buffer(text), use_tuple);
      },
      asio::use_future);
  if (done.wait_for(10s) != std::future_status::ready) ADD_FAILURE() << "send did not finish";
}

void WsClient::send_binary(const std::string& bytes) {
  auto done = asio::co_spawn(
      io_,
      [&]() -> asio::awaitable<void> {
        ws_->binary(true);
        co_await ws_->async_write(asio::buffer(bytes), use_tuple);
      },
      asio::use_future);
  if (done.wait_for(10s) != std::future_status::ready) ADD_FAILURE() << "send did not finish";
}

// ---- ServerHarness

ServerHarness::ServerHarness() {
  ipc::CommandTable table;
  // The commands get both executors of the runtime and the fake shell, which records their events
  // and navigations.
  register_server_commands(table, state, {runtime.runtime(), runtime.blocking()}, &shell);
  dispatcher =
      std::make_unique<ipc::Dispatcher>(std::move(table), runtime.commands(), runtime.runtime());
}

ServerHarness::~ServerHarness() {
  // Any open presentation is stopped first, so its pages disconnect.
  call("stop_presentation");
  // Sessions end when their pages go; wait for them so nothing runs while the runtime stops.
  for (int i = 0; i < 500; ++i) {
    auto inner = asio::co_spawn(
                     runtime.runtime(),
                     [this]() -> asio::awaitable<std::size_t> {
                       co_return (co_await state->inner.lock())->broadcast_tx.subscriber_count();
                     },
                     asio::use_future)
                     .get();
    if (inner == 0) break;
    std::this_thread::sleep_for(10ms);
  }
  runtime.stop();
}

ipc::Answer ServerHarness::call(const std::string& name, const std::string& args_json) {
  auto args = util::parse_json(args_json);
  // Arguments must be a JSON object. Anything else fails the test and yields an empty Answer
  // without dispatching.
  EXPECT_TRUE(args && args->is_object()) << args_json;
  if (!args || !args->is_object()) return {};
  std::promise<ipc::Answer> promise;
  auto answer = promise.get_future();
  const bool handled = dispatcher->dispatch(
      name, args->as_object(), [&promise](ipc::Answer a) { promise.set_value(std::move(a)); });
  EXPECT_TRUE(handled) << name;
  if (!handled) return {};
  if (answer.wait_for(30s) != std::future_status::ready) {
    ADD_FAILURE() << name << " did not answer";
    std::abort();  // the promise is still referenced by the command
  }
  return answer.get();
}

std::future<ipc::Answer> ServerHarness::call_without_waiting(const std::string& name,
                                                             const std::string& args_json) {
  // The promise is shared so the callback can fulfil it after this function has returned.
  auto promise = std::make_shared<std::promise<ipc::Answer>>();
  auto answer = promise->get_future();
  auto args = util::parse_json(args_json);
  EXPECT_TRUE(args && args->is_object()) << args_json;
  if (!args || !args->is_object()) {
    promise->set_value({});
    return answer;
  }
  const bool handled = dispatcher->dispatch(
      name, args->as_object(), [promise](ipc::Answer a) { promise->set_value(std::move(a)); });
  EXPECT_TRUE(handled) << name;
  // An unknown command still makes the future ready, with an empty Answer.
  if (!handled) promise->set_value({});
  return answer;
}

std::uint16_t ServerHarness::start(const std::string& deck_path,
                                   std::optional<std::uint16_t> port) {
  json::object args;
  args["filePath"] = deck_path;
  // With the default port 0, the server lets the system choose.
  if (port) args["port"] = *port;
  const ipc::Answer a = call("start_presentation", util::to_json(args));
  EXPECT_TRUE(a.ok) << a.json;
  if (!a.ok) return 0;
  auto v = util::parse_json(a.json);
  // The answer's JSON holds the bound port under "port".
  return v->as_object().at("port").to_number<std::uint16_t>();
}

json::value ServerHarness::state_of() {
  const ipc::Answer a = call("get_presentation_state");
  EXPECT_TRUE(a.ok);
  // The answer is assumed to parse; only its ok flag is checked.
  return *util::parse_json(a.json);
}

// ---- PresentedDeckTest

void PresentedDeckTest::present() {
  port_ = harness_.start(deck_);
  // ASSERT leaves present() only. Callers such as SetUp continue unless they check
  // HasFatalFailure.
  ASSERT_NE(port_, 0);
}

Reply PresentedDeckTest::get(const std::string& target,
                             std::vector<std::pair<std::string, std::string>> headers) const {
  return request(port_, http::verb::get, target, std::move(headers));
}

}  // namespace kestrova::server::testing
