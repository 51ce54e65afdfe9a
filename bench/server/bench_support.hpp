#pragma once
// A live server driven through the real command dispatcher, loopback WebSocket clients that
// timestamp what they receive, and a child process of clients for memory figures.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "ipc/dispatcher.hpp"
#include "server/state.hpp"
#include "util/runtime.hpp"

namespace kestrova::bench {

using Clock = std::chrono::steady_clock;

// A temporary folder with a deck, removed at the end.
class DeckFolder {
 public:
  // `slides` slides of about `slide_bytes` bytes each.
  DeckFolder(std::size_t slides, std::size_t slide_bytes);
  ~DeckFolder();
  std::string deck() const { return (path_ / "deck.html").string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class BenchServer {
 public:
  BenchServer();
  ~BenchServer();
  // Calls a command and waits for the answer; the answer's JSON text.
  std::string call(const std::string& name, const std::string& args_json);
  // Dispatches without waiting; `done` is incremented when it answers.
  void post(const std::string& name, const std::string& args_json, std::atomic<std::size_t>& done);
  std::uint16_t start(const std::string& deck);
  std::size_t sessions();

  util::Runtime runtime;
  std::shared_ptr<server::ServerState> state = server::ServerState::create();
  std::unique_ptr<ipc::Dispatcher> dispatcher;
};

// K WebSocket clients on their own threads. Each records when it received a navigate to slide N
// (for the latency figure) and counts every frame.
class ClientPool {
 public:
  ClientPool(std::uint16_t port, std::size_t count, unsigned threads = 2);
  ~ClientPool();
  bool connected() const { return connected_ == clients_; }
  // Prepares for a navigate to `slide` (call before sending it).
  void arm(std::uint64_t slide);
  // Waits until every client received the armed navigate; the receive times, one per client
  // (empty when some did not receive it in time).
  std::vector<Clock::time_point> wait_navigate(std::chrono::seconds timeout);
  std::size_t frames() const { return frames_.load(); }
  std::size_t closed() const { return closed_.load(); }

 private:
  struct Client;
  boost::asio::io_context io_;
  std::vector<std::thread> threads_;
  std::vector<std::shared_ptr<Client>> all_;
  std::size_t clients_;
  std::atomic<std::size_t> connected_{0};
  std::atomic<std::size_t> frames_{0};
  std::atomic<std::size_t> closed_{0};
  std::atomic<std::uint64_t> target_{~std::uint64_t{0}};
  std::atomic<std::size_t> arrived_{0};
  std::vector<Clock::time_point> times_;
};

// Resident memory of this process, and heap bytes in use, in bytes.
std::size_t resident_bytes();
std::size_t heap_bytes();

// The clients of a child process (this executable with --ws-clients PORT COUNT): they connect,
// print "ready", then print their total frame count every 20 ms until stdin closes.
class ChildClients {
 public:
  ChildClients(const std::string& self, std::uint16_t port, std::size_t count);
  ~ChildClients();
  bool wait_ready(std::chrono::seconds timeout);
  // The latest total the child reported.
  std::size_t frames(std::chrono::milliseconds wait);

 private:
  int pid_ = -1;
  int to_child_ = -1;
  int from_child_ = -1;
  std::string pending_;
  std::size_t last_ = 0;
};

// Entry of the child process: returns its exit status.
int run_child_clients(std::uint16_t port, std::size_t count);

// Entry of --serve DECK PORT: serves until stdin closes; prints the port.
int run_serve(const std::string& deck, std::uint16_t port);

}  // namespace kestrova::bench
