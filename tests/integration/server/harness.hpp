#pragma once
// A live presentation server over real loopback sockets, driven through a real command dispatcher,
// with small HTTP and WebSocket clients. Client reads never wait without a deadline, so a fault
// fails a test instead of hanging it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/fields.hpp>
#include <boost/beast/http/verb.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <boost/json/value.hpp>

#include "ipc/dispatcher.hpp"
#include "server/state.hpp"
#include "shell/shell.hpp"
#include "util/runtime.hpp"

namespace kestrova::server::testing {

using namespace std::chrono_literals;

// Records the application events and the addresses windows are moved to; the other window
// operations are not used by the server.
class FakeShell final : public shell::Shell {
 public:
  boost::asio::awaitable<Result<>> create_window(shell::WindowSpec) override;
  boost::asio::awaitable<bool> has_window(std::string) override;
  boost::asio::awaitable<void> request_close(std::string) override;
  boost::asio::awaitable<bool> wait_destroyed(std::string, std::chrono::milliseconds) override;
  boost::asio::awaitable<bool> navigate_window(std::string label, std::string url) override;
  void emit(std::string event, boost::json::value payload) override;
  boost::asio::awaitable<std::optional<std::string>> open_file_dialog(shell::DialogSpec) override;
  boost::asio::awaitable<std::optional<std::string>> pick_folder_dialog(shell::DialogSpec) override;
  boost::asio::awaitable<std::optional<std::string>> save_file_dialog(shell::DialogSpec) override;
  Result<> open_url(std::string_view) override;
  Result<> reveal_in_folder(std::string_view) override { return {}; }
  void restart() override;

  std::vector<std::pair<std::string, std::string>> events() const;  // (name, payload JSON)
  std::vector<std::string> navigations() const;                     // "label url"

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> events_;
  std::vector<std::string> navigations_;
};

// A temporary folder holding copies of deck fixtures, removed at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::filesystem::path& path() const { return path_; }
  // Copies tests/fixtures/decks/server/NAME into the folder (under `as` when given).
  std::string add_fixture(const std::string& name, const std::string& as = "");
  void write(const std::filesystem::path& relative, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

struct Reply {
  unsigned status = 0;
  std::string body;
  boost::beast::http::fields headers;
  bool keep_alive = true;
};

// The answer to one raw request text (sent as is), or an answer with status 0 when the server
// closed the connection without answering.
Reply raw_request(std::uint16_t port, const std::string& request, bool head = false);

// Sends the text and returns every byte the server writes until it closes the connection.
std::string raw_exchange(std::uint16_t port, const std::string& text);

// A request built from parts; Host is "localhost:PORT" unless `host` is given.
Reply request(std::uint16_t port, boost::beast::http::verb method, const std::string& target,
              std::vector<std::pair<std::string, std::string>> headers = {},
              std::optional<std::string> host = std::nullopt);

// A free loopback port at this moment.
std::uint16_t free_port();

// A WebSocket client. Frames are read in the background into a queue unless `reading` is false
// (a page that stalls), in which case nothing is read until resume_reading().
class WsClient {
 public:
  struct Options {
    std::optional<std::string> origin;
    bool reading = true;
    int receive_buffer = 0;  // bytes; 0 keeps the system's
  };
  // Connects and completes the handshake; nothing on failure.
  static std::unique_ptr<WsClient> connect(std::uint16_t port, Options options);
  static std::unique_ptr<WsClient> connect(std::uint16_t port) { return connect(port, Options{}); }
  ~WsClient();

  // The next text frame; nothing when none came in time or the connection ended.
  std::optional<std::string> next(std::chrono::milliseconds timeout = 10s);
  // Whether the server closed the connection (waits up to `timeout` for it).
  bool wait_closed(std::chrono::milliseconds timeout = 10s);
  void send_text(const std::string& text);
  void send_binary(const std::string& bytes);
  void resume_reading();
  std::size_t received() const;

 private:
  WsClient();
  void start_reading();

  boost::asio::io_context io_;
  std::optional<boost::beast::websocket::stream<boost::beast::tcp_stream>> ws_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> frames_;
  std::size_t received_ = 0;
  bool ended_ = false;
};

// The runtime, the session and a dispatcher holding the server's commands.
class ServerHarness {
 public:
  ServerHarness();
  ~ServerHarness();

  // Calls a command through the dispatcher and waits for its answer.
  ipc::Answer call(const std::string& name, const std::string& args_json = "{}");
  // Hands the call to the dispatcher and returns at once, as the window's page does; the future
  // holds the answer once the command has finished.
  std::future<ipc::Answer> call_without_waiting(const std::string& name,
                                                const std::string& args_json = "{}");
  // start_presentation on the deck (port 0: a system-chosen one); fails the test on an error.
  std::uint16_t start(const std::string& deck_path, std::optional<std::uint16_t> port = 0);
  boost::json::value state_of();  // get_presentation_state

  util::Runtime runtime{2, 2};
  std::shared_ptr<ServerState> state = ServerState::create();
  FakeShell shell;
  std::unique_ptr<ipc::Dispatcher> dispatcher;
};

// A deck presented from a temporary folder: the fixture of the tests of the HTTP side. SetUp puts
// the deck and its files into folder_, sets deck_ and calls present().
class PresentedDeckTest : public ::testing::Test {
 protected:
  // Starts the presentation of deck_ on a system-chosen port; fails the test when it does not.
  void present();
  Reply get(const std::string& target,
            std::vector<std::pair<std::string, std::string>> headers = {}) const;

  TempFolder folder_;
  std::string deck_;
  ServerHarness harness_;
  std::uint16_t port_ = 0;
};

}  // namespace kestrova::server::testing
