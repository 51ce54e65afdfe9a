/*
 * Builds the pieces that the server benchmarks drive over loopback. DeckFolder writes a temporary
 * deck, and BenchServer registers the server commands on its own runtime and calls them either
 * blocking (call) or with only a counter bumped per answer (post). ClientPool connects WebSocket
 * clients on a private io_context, counts every frame, and stamps each client's arrival of the
 * navigate frame for the slide set by arm(); arm() must precede the navigation that
 * wait_navigate() then waits for. ChildClients runs such a pool in a child copy of this executable
 * and reads its running frame total line by line from a pipe.
 */
#include "bench_support.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket.hpp>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <random>

#include "server/live/presentation_commands.hpp"
#include "util/json.hpp"

extern char** environ;

namespace kestrova::bench {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace fs = std::filesystem;
using asio::ip::tcp;
using namespace std::chrono_literals;

// ---- DeckFolder

DeckFolder::DeckFolder(std::size_t slides, std::size_t slide_bytes) {
  std::random_device rd;
  path_ = fs::temp_directory_path() /
          ("kestrova-bench-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
  fs::create_directories(path_ / "assets");
  std::string deck =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"UTF-8\">\n"
      "<meta name=\"generator\" content=\"kestrova\">\n"
      "<link rel=\"stylesheet\" href=\"https://fonts.googleapis.com/css2?family=Inter\">\n"
      "<style>\n.slide { display: none; }\n.slide.active { display: flex; }\n</style>\n"
      "</head>\n<body>\n<div class=\"deck\">\n";
  // About 64 bytes of each slide go to markup, so slide_bytes 10,240 gives 10,176 filler
  // characters; sizes of 64 or less give none.
  const std::string filler(slide_bytes > 64 ? slide_bytes - 64 : 0, 'x');
  for (std::size_t i = 0; i < slides; ++i) {
    deck += "<div class=\"slide\"><h1>Slide " + std::to_string(i) + "</h1><p>" + filler +
            "</p></div>\n";
  }
  deck += "</div>\n</body>\n</html>\n";
  std::ofstream(path_ / "deck.html", std::ios::binary) << deck;
  std::ofstream(path_ / "assets" / "logo.png", std::ios::binary)
      << std::string("\x89PNG\r\n\x1a\n", 8) << std::string(4096, '\x11');
}

DeckFolder::~DeckFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// ---- BenchServer

BenchServer::BenchServer() {
  ipc::CommandTable table;
  server::register_server_commands(table, state, {runtime.runtime(), runtime.blocking()}, nullptr);
  dispatcher =
      std::make_unique<ipc::Dispatcher>(std::move(table), runtime.commands(), runtime.runtime());
}

BenchServer::~BenchServer() {
  // Sent whether or not a presentation was started, and its answer is dropped; it runs before the
  // runtime stops so the call can still complete.
  call("stop_presentation", "{}");
  runtime.stop();
}

// The arguments must parse as a JSON object; the caller blocks until the answer comes back and
// gets its JSON text whether the command succeeded or not.
std::string BenchServer::call(const std::string& name, const std::string& args_json) {
  std::promise<ipc::Answer> promise;
  auto future = promise.get_future();
  dispatcher->dispatch(name, util::parse_json(args_json)->as_object(),
                       [&promise](ipc::Answer a) { promise.set_value(std::move(a)); });
  return future.get().json;
}

void BenchServer::post(const std::string& name, const std::string& args_json,
                       std::atomic<std::size_t>& done) {
  // Returns at once; done counts answers, so it must outlive every outstanding one, which is why
  // the benchmarks wait on it before returning.
  dispatcher->dispatch(name, util::parse_json(args_json)->as_object(),
                       [&done](ipc::Answer) { done.fetch_add(1); });
}

std::uint16_t BenchServer::start(const std::string& deck) {
  boost::json::object args{{"filePath", deck}, {"port", 0}};
  auto answer = util::parse_json(call("start_presentation", util::to_json(args)));
  if (!answer || !answer->is_object()) return 0;
  return answer->as_object().at("port").to_number<std::uint16_t>();
}

// The count is read inside a coroutine on the runtime, under the state's lock, while this thread
// blocks on the future for the result.
std::size_t BenchServer::sessions() {
  return asio::co_spawn(
             runtime.runtime(),
             [this]() -> asio::awaitable<std::size_t> {
               co_return (co_await state->inner.lock())->broadcast_tx.subscriber_count();
             },
             asio::use_future)
      .get();
}

// ---- ClientPool

struct ClientPool::Client {
  // Each client gets its own strand, so its connect, read and close handlers never overlap even
  // with several threads running io_.
  explicit Client(asio::io_context& io) : ws(asio::make_strand(io)) {}
  websocket::stream<beast::tcp_stream> ws;
};

namespace {

std::optional<std::uint64_t> navigate_slide_of(const std::string& frame) {
  constexpr std::string_view prefix = R"({"type":"navigate","slide":)";
  // Only frames beginning exactly with this prefix count; for {"type":"navigate","slide":42,...}
  // from_chars reads 42 and stops at the comma, and a missing number gives nullopt.
  if (!std::string_view(frame).starts_with(prefix)) return std::nullopt;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(frame.data() + prefix.size(), frame.data() + frame.size(), n);
  if (ec != std::errc{}) return std::nullopt;
  return n;
}

}  // namespace

ClientPool::ClientPool(std::uint16_t port, std::size_t count, unsigned threads)
    : clients_(count), times_(count) {
  for (std::size_t i = 0; i < count; ++i) {
    auto client = std::make_shared<Client>(io_);
    all_.push_back(client);
    asio::co_spawn(
        client->ws.get_executor(),
        [this, client, port, i]() -> asio::awaitable<void> {
          constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
          auto& tcp_stream = beast::get_lowest_layer(client->ws);
          // One 30-second deadline covers connect and handshake; it is cleared afterwards so idle
          // reads on a quiet session never time out.
          tcp_stream.expires_after(30s);
          auto [ec] = co_await tcp_stream.async_connect(
              tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port), use_tuple);
          // A client that fails to connect or to shake hands ends here without being counted as
          // connected.
          if (ec) co_return;
          const std::string host = "localhost:" + std::to_string(port);
          auto [hec] = co_await client->ws.async_handshake(host, "/ws", use_tuple);
          tcp_stream.expires_never();
          if (hec) co_return;
          connected_.fetch_add(1);
          beast::flat_buffer buffer;
          for (;;) {
            auto [rec, n] = co_await client->ws.async_read(buffer, use_tuple);
            if (rec) break;
            const Clock::time_point now = Clock::now();
            frames_.fetch_add(1, std::memory_order_relaxed);
            const std::string frame = beast::buffers_to_string(buffer.data());
            buffer.consume(buffer.size());
            if (auto slide = navigate_slide_of(frame);
                slide && *slide == target_.load(std::memory_order_acquire)) {
              // Each slot is written only by its client's coroutine; the acq_rel increment after
              // the write lets a reader that sees the full count through an acquire load also see
              // every time.
              times_[i] = now;
              arrived_.fetch_add(1, std::memory_order_acq_rel);
            }
          }
          closed_.fetch_add(1);
        },
        asio::detached);
  }
  for (unsigned t = 0; t < threads; ++t) {
    threads_.emplace_back([this] {
      auto guard = asio::make_work_guard(io_);
      io_.run();
    });
  }
  const auto deadline = Clock::now() + 60s;
  while (connected_ < clients_ && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
}

// Closing each socket on its own strand fails the pending read and ends that client's loop; the
// wait ends when closed plus never-connected clients reach the total, or after 10 seconds, then
// io_ stops and the threads join.
ClientPool::~ClientPool() {
  for (auto& c : all_) {
    asio::post(c->ws.get_executor(), [c] {
      beast::error_code ignored;
      beast::get_lowest_layer(c->ws).socket().close(ignored);
    });
  }
  const auto deadline = Clock::now() + 10s;
  while (closed_ + (clients_ - connected_) < clients_ && Clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  io_.stop();
  for (auto& t : threads_) t.join();
  all_.clear();
}

void ClientPool::arm(std::uint64_t slide) {
  // The counter is reset before the new target is published; from then on only frames for the new
  // slide match.
  arrived_ = 0;
  target_.store(slide, std::memory_order_release);
}

std::vector<Clock::time_point> ClientPool::wait_navigate(std::chrono::seconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // Spins with yield rather than sleeping, so the wait adds little to the measured latency; on
  // timeout an empty vector tells the caller a client missed the frame.
  while (arrived_.load(std::memory_order_acquire) < clients_ && Clock::now() < deadline) {
    std::this_thread::yield();
  }
  if (arrived_.load() < clients_) return {};
  return times_;
}

// ---- memory and the child process

std::size_t resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  std::size_t resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

std::size_t heap_bytes() {
  return mallinfo2().uordblks;
}

ChildClients::ChildClients(const std::string& self, std::uint16_t port, std::size_t count) {
  int in[2];
  int out[2];
  // Pipe in feeds the child's standard input, and pipe out carries its standard output.
  if (::pipe(in) != 0 || ::pipe(out) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // The child closes the parent's ends and the parent below closes the child's, so closing
  // to_child_ leaves no writer on the child's stdin and gives it end-of-file.
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string port_text = std::to_string(port);
  const std::string count_text = std::to_string(count);
  char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>("--ws-clients"),
                  const_cast<char*>(port_text.c_str()), const_cast<char*>(count_text.c_str()),
                  nullptr};
  if (posix_spawn(&pid_, self.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  to_child_ = in[1];
  from_child_ = out[0];
}

ChildClients::~ChildClients() {
  if (to_child_ >= 0) ::close(to_child_);  // the child ends when its stdin closes
  if (pid_ > 0) {
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (from_child_ >= 0) ::close(from_child_);
}

bool ChildClients::wait_ready(std::chrono::seconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (Clock::now() < deadline) {
    pollfd p{from_child_, POLLIN, 0};
    // Polls in 50 ms slices so the deadline is checked; a read of zero or less means the child
    // closed its output, as it does after a failed connect, and gives false.
    if (::poll(&p, 1, 50) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(from_child_, buffer, sizeof buffer);
    if (n <= 0) return false;
    pending_.append(buffer, static_cast<std::size_t>(n));
    if (pending_.find("ready\n") != std::string::npos) {
      pending_.erase(0, pending_.find("ready\n") + 6);
      return true;
    }
  }
  return false;
}

// At most one read, waiting up to wait; then only the last complete line counts, since each line
// is the child's running total. With pending_ "12\n15\n1", end is 5 and begin 3, the result is 15,
// and "1" stays for the next call; with no newline yet, the previous total is returned.
std::size_t ChildClients::frames(std::chrono::milliseconds wait) {
  pollfd p{from_child_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(wait.count())) > 0) {
    char buffer[4096];
    const ssize_t n = ::read(from_child_, buffer, sizeof buffer);
    if (n > 0) pending_.append(buffer, static_cast<std::size_t>(n));
  }
  std::size_t end = pending_.rfind('\n');
  if (end == std::string::npos) return last_;
  std::size_t begin = pending_.rfind('\n', end == 0 ? 0 : end - 1);
  begin = begin == std::string::npos || begin == end ? 0 : begin + 1;
  last_ = std::strtoull(pending_.substr(begin, end - begin).c_str(), nullptr, 10);
  pending_.erase(0, end + 1);
  return last_;
}

int run_child_clients(std::uint16_t port, std::size_t count) {
  ClientPool pool(port, count, 2);
  if (!pool.connected()) return 1;
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    pollfd p{0, POLLIN, 0};
    // Each pass waits up to 20 ms for stdin; end-of-file or an error ends the loop, otherwise
    // another line with the frame total goes out.
    if (::poll(&p, 1, 20) > 0) {
      char buffer[256];
      if (::read(0, buffer, sizeof buffer) <= 0) break;
    }
    std::printf("%zu\n", pool.frames());
    std::fflush(stdout);
  }
  return 0;
}

int run_serve(const std::string& deck, std::uint16_t port) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Threads started by BenchServer inherit this mask, so SIGINT and SIGTERM stay pending until
  // sigwait below takes them instead of ending the process.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // before any thread exists
  BenchServer server;
  boost::json::object args{{"filePath", deck}, {"port", port}};
  std::printf("%s\n", server.call("start_presentation", util::to_json(args)).c_str());
  std::fflush(stdout);
  int signal = 0;
  sigwait(&signals, &signal);
  return 0;
}

}  // namespace kestrova::bench
