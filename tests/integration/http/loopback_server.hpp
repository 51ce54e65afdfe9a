#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests: every request is recorded and answered by a
// scripted reply. It serves keep-alive connections, optionally over TLS, and can also stand in
// for a proxy (requests then carry absolute targets, or the method CONNECT).
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrova::test {

struct SeenRequest {
  std::string method;
  std::string target;
  std::string host;        // the Host header
  std::string user_agent;  // the User-Agent header
  std::size_t connection;  // which connection it came on, counting from 1
};

struct Reply {
  enum class Stall {
    none,
    before_head,  // read the request, then send nothing
    mid_body,     // send the head and half of the body, then nothing
  };
  unsigned status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Length is added
  std::string body;
  Stall stall = Stall::none;
  // When set, the body goes out in kPacedPieces pieces with this pause before each: a slow
  // response that keeps moving.
  std::chrono::milliseconds pace{0};
  static constexpr std::size_t kPacedPieces = 8;
};

class LoopbackServer {
 public:
  using Handler = std::function<Reply(const SeenRequest&)>;

  struct Tls {
    std::string certificate_pem;
    std::string private_key_pem;
  };

  explicit LoopbackServer(Handler handler);
  LoopbackServer(Handler handler, Tls tls);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  unsigned short port() const;
  // "http://127.0.0.1:PORT" (or https) followed by the path.
  std::string url(std::string_view path) const;
  std::vector<SeenRequest> requests() const;
  std::size_t connections() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Replies chosen by the request target, set while the server runs; other targets get the fallback.
// Hand it to the server as its handler: LoopbackServer server([&](auto& r) { return routes(r); }).
class Routes {
 public:
  explicit Routes(Reply fallback) : fallback_(std::move(fallback)) {}
  void set(const std::string& target, Reply reply);
  Reply operator()(const SeenRequest& request) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  Reply fallback_;
};

// A self-signed certificate for 127.0.0.1 with its key, both PEM.
LoopbackServer::Tls self_signed_tls();

}  // namespace kestrova::test
