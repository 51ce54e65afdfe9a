#include "http/client.hpp"

#include <curl/curl.h>
#include <sys/socket.h>

#include <array>

#include "http/transfer.hpp"
#include "util/ascii.hpp"

namespace kestrova::http {
namespace {

// Idle connections are kept at most this long, and at most this many at once.
constexpr long kMaxIdleSeconds = 15;
constexpr long kMaxIdleConnections = 10;

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The user agent names the client library and its version, as libcurl itself leaves it out.
std::string user_agent() {
  return std::string("libcurl/") + curl_version_info(CURLVERSION_NOW)->version;
}

// libcurl opens its sockets without close-on-exec: a program started meanwhile would keep the
// connection open.
curl_socket_t open_close_on_exec(void*, curlsocktype, curl_sockaddr* address) {
  const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  return fd < 0 ? CURL_SOCKET_BAD : fd;
}

struct EasyCleanup {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using Easy = std::unique_ptr<CURL, EasyCleanup>;

// The body read into memory up to a limit.
class StringSink final : public BodySink {
 public:
  explicit StringSink(std::size_t limit) : limit_(limit) {}
  bool accept(const Head&) override { return limit_ > 0; }
  bool write(std::string_view bytes) override {
    const std::size_t room = limit_ - body_.size();
    body_.append(bytes.substr(0, room));
    return body_.size() < limit_;
  }
  std::string take() { return std::move(body_); }

 private:
  std::size_t limit_;
  std::string body_;
};

}  // namespace

bool is_https(std::string_view url) {
  constexpr std::string_view scheme = "https://";
  return util::starts_with_ascii_nocase(url, scheme);
}

const std::string* Head::find(std::string_view name) const {
  for (const auto& header : headers) {
    if (util::equals_ascii_nocase(header.name, name)) return &header.value;
  }
  return nullptr;
}

// Connections live in the libcurl handle that opened them. The pool keeps one idle handle with
// its connections (at most 10, each reused for at most 15 seconds); a request made while that
// handle is busy gets a handle of its own, dropped afterwards. All handles share the DNS cache and
// the TLS sessions. (libcurl cannot share one connection cache between threads safely.)
struct Client::Pool {
  Pool() : share(curl_share_init()) {
    if (share == nullptr) return;  // handles then simply keep their own caches
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &lock);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &unlock);
    curl_share_setopt(share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  }
  ~Pool() {
    idle.reset();
    if (share != nullptr) curl_share_cleanup(share);
  }

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Pool*>(user)->locks.at(static_cast<std::size_t>(data)).lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Pool*>(user)->locks.at(static_cast<std::size_t>(data)).unlock();
  }

  Easy take() {
    std::lock_guard guard(mutex);
    return std::move(idle);
  }
  void give_back(Easy easy) {
    {
      std::lock_guard guard(mutex);
      if (!idle) {
        idle = std::move(easy);
        return;
      }
    }
    easy.reset();  // closes its connections outside the lock
  }

  CURLSH* share;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
  std::mutex mutex;
  Easy idle;
};

Client::Client(ClientSettings settings)
    : settings_(std::move(settings)), pool_((init_curl_once(), std::make_unique<Pool>())) {}

Client::~Client() = default;

namespace {

// A new handle with every setting of the client; only the address changes between requests.
Result<Easy> new_handle(const ClientSettings& settings, CURLSH* share) {
  Easy easy(curl_easy_init());
  if (!easy) return fail("could not create a request handle");
  const std::string agent = user_agent();
  const auto set = [&](CURLoption option, auto value) {
    return curl_easy_setopt(easy.get(), option, value);
  };
  const CURLcode codes[] = {
      set(CURLOPT_NOSIGNAL, 1L),
      set(CURLOPT_FOLLOWLOCATION, 1L),
      set(CURLOPT_MAXREDIRS, kMaxRedirects),
      set(CURLOPT_SSL_VERIFYPEER, 1L),
      set(CURLOPT_SSL_VERIFYHOST, 2L),
      // Always set, so that libcurl never applies proxy variables of its own.
      set(CURLOPT_PROXY, settings.proxy.proxy.c_str()),
      set(CURLOPT_NOPROXY, settings.proxy.no_proxy.c_str()),
      set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L),
      set(CURLOPT_CONNECTTIMEOUT_MS,
          static_cast<long>(std::chrono::milliseconds(settings.connect_timeout).count())),
      set(CURLOPT_LOW_SPEED_LIMIT, 1L),
      set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.stall_time.count())),
      set(CURLOPT_MAXCONNECTS, kMaxIdleConnections),
      set(CURLOPT_MAXAGE_CONN, kMaxIdleSeconds),
      set(CURLOPT_USERAGENT, agent.c_str()),
      set(CURLOPT_OPENSOCKETFUNCTION, &open_close_on_exec),
  };
  for (CURLcode code : codes) {
    if (code != CURLE_OK)
      return fail(std::string("could not set up the request: ") + curl_easy_strerror(code));
  }
  if (!settings.ca_file.empty()) {
    if (const CURLcode code = set(CURLOPT_CAINFO, settings.ca_file.c_str()); code != CURLE_OK)
      return fail(std::string("could not set up the request: ") + curl_easy_strerror(code));
  }
  if (share != nullptr) set(CURLOPT_SHARE, share);
  return easy;
}

}  // namespace

Result<Fetched> Client::fetch(std::string_view url, BodySink& sink, Schemes schemes) {
  // libcurl takes the address as a C string: a NUL inside would cut it short.
  if (url.find('\0') != std::string_view::npos) return fail("URL contains a NUL character");
  Easy easy = pool_->take();
  if (!easy) {
    auto made = new_handle(settings_, pool_->share);
    if (!made) return made.error();
    easy = std::move(*made);
  }
  struct GiveBack {
    Pool& pool;
    Easy& easy;
    ~GiveBack() { pool.give_back(std::move(easy)); }
  } give_back{*pool_, easy};
  const std::string address(url);
  // Never local files or other protocols, also after a redirect. Set on every request, as the
  // handle may come from one that allowed other schemes.
  const char* allowed = schemes == Schemes::https_only ? "https" : "http,https";
  for (const auto& [option, value] :
       {std::pair{CURLOPT_PROTOCOLS_STR, allowed}, std::pair{CURLOPT_REDIR_PROTOCOLS_STR, allowed},
        std::pair{CURLOPT_URL, address.c_str()}}) {
    if (const CURLcode code = curl_easy_setopt(easy.get(), option, value); code != CURLE_OK)
      return fail(curl_easy_strerror(code));
  }
  auto fetched = run_transfer(easy.get(), sink);
  if (!fetched && schemes == Schemes::https_only) {
    // libcurl stops at the address it may not ask; its own text names no address.
    const char* reached = nullptr;
    curl_easy_getinfo(easy.get(), CURLINFO_EFFECTIVE_URL, &reached);
    if (reached != nullptr && !is_https(reached))
      return fail(std::string(reached) == address
                      ? "only https addresses are allowed, not " + address
                      : "the redirect to " + std::string(reached) +
                            " was not followed: only https addresses are allowed");
  }
  return fetched;
}

Result<Response> Client::get(std::string_view url, std::size_t body_limit, Schemes schemes) {
  StringSink sink(body_limit);
  auto fetched = fetch(url, sink, schemes);
  if (!fetched) return fetched.error();
  Response response{std::move(fetched->head), sink.take()};
  if (!fetched->body) response.body = fetched->body.error();
  return response;
}

}  // namespace kestrova::http
