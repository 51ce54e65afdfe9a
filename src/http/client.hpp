#pragma once
// A blocking HTTP(S) client over libcurl: GET requests that follow redirects, verify TLS
// certificates against the system's trust store and keep idle connections for reuse.
#include <chrono>
#include <cstddef>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "http/proxy.hpp"
#include "util/result.hpp"

namespace kestrova::http {

struct Header {
  std::string name;
  std::string value;
};

// The status line and headers of the final response, after every redirect.
struct Head {
  unsigned status = 0;
  std::vector<Header> headers;  // in the order received
  std::string url;              // the address that answered, after every redirect

  // The value of the first header with this name, compared in any letter case.
  const std::string* find(std::string_view name) const;
};

// Receives a response as it arrives.
class BodySink {
 public:
  virtual ~BodySink() = default;
  // The head, before any of the body. Return false to leave the body unread.
  virtual bool accept(const Head& head) = 0;
  // The next piece of the body. Return false to stop reading; the rest is not fetched.
  virtual bool write(std::string_view bytes) = 0;
};

// A request that got its response head. Reading the body may still have failed afterwards
// (the connection broke or stalled); a body left unread on purpose is no failure.
struct Fetched {
  Head head;
  Result<> body;
};

// A response with its body read into memory.
struct Response {
  Head head;
  Result<std::string> body;
};

struct ClientSettings {
  ProxyChoice proxy;
  // Resolving the name and connecting (TCP, TLS, proxy) must finish within this time.
  std::chrono::seconds connect_timeout{30};
  // A transfer that receives less than one byte per second for this long is given up.
  std::chrono::seconds stall_time{60};
  // A PEM file of certificate authorities to trust instead of the system's; empty: the system's.
  std::string ca_file;
};

// Redirects followed before the next one is a failure.
inline constexpr long kMaxRedirects = 10;

// Whether the address starts with "https://", in any letter case.
bool is_https(std::string_view url);

// The schemes a request may use, for its address and for every redirect.
enum class Schemes {
  web,         // http and https
  https_only,  // a redirect to any other scheme fails before it is followed
};

// May be used from several threads at once.
class Client {
 public:
  explicit Client(ClientSettings settings);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Sends a GET for the address and streams the final response into the sink. Only the schemes
  // given are allowed, for the address and for every redirect. A failure's text is the client's
  // description: the status 400 to 599 is "http status: " and the code, and then the sink sees
  // nothing of that response.
  Result<Fetched> fetch(std::string_view url, BodySink& sink, Schemes schemes = Schemes::web);

  // The same, with the first body_limit bytes of the body read into memory; the rest of a longer
  // body is left unread without an error.
  Result<Response> get(std::string_view url,
                       std::size_t body_limit = std::numeric_limits<std::size_t>::max(),
                       Schemes schemes = Schemes::web);

 private:
  struct Pool;
  ClientSettings settings_;
  std::unique_ptr<Pool> pool_;
};

}  // namespace kestrova::http
