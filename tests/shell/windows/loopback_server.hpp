#pragma once
// A tiny HTTP server on 127.0.0.1 for the window tests: fixed pages by path, and a record of every
// request's target (so a page can report what it saw by fetching "/report?...").
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestrova::shell::testing {

class LoopbackServer {
 public:
  // Serves on a thread of its own; `on_request` runs there after each request has been recorded.
  LoopbackServer(std::map<std::string, std::string> pages, std::function<void()> on_request);
  ~LoopbackServer();

  std::uint16_t port() const { return port_; }
  std::string url(const std::string& path) const;
  // Every request target so far ("/frame.html", "/report?from=frame&seen=...").
  std::vector<std::string> targets() const;

 private:
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::thread thread_;
  std::uint16_t port_ = 0;
  std::map<std::string, std::string> pages_;
  std::function<void()> on_request_;
  mutable std::mutex mutex_;
  std::vector<std::string> targets_;
};

}  // namespace kestrova::shell::testing
