#include "loopback_server.hpp"

#include <chrono>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/ssl/impl/src.hpp>  // Asio's TLS layer is compiled in the test only
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace kestrova::test {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using asio::ip::tcp;

std::string reason(unsigned status) {
  const auto text = beast::http::obsolete_reason(beast::http::int_to_status(status));
  return text.empty() ? "Whatever" : std::string(text);
}

std::string head_text(const Reply& reply) {
  std::string text =
      "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
  for (const auto& [name, value] : reply.headers) text += name + ": " + value + "\r\n";
  text += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n\r\n";
  return text;
}

}  // namespace

struct LoopbackServer::Impl {
  Handler handler;
  std::optional<asio::ssl::context> tls;
  asio::io_context io;
  tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
  std::thread thread;
  mutable std::mutex mutex;
  std::vector<SeenRequest> seen;
  std::size_t connection_count = 0;

  asio::awaitable<void> accept_loop() {
    for (;;) {
      auto [ec, socket] = co_await acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
      if (ec) co_return;
      std::size_t number;
      {
        std::lock_guard guard(mutex);
        number = ++connection_count;
      }
      if (tls) {
        asio::co_spawn(io, serve_tls(std::move(socket), number), asio::detached);
      } else {
        asio::co_spawn(io, serve_plain(std::move(socket), number), asio::detached);
      }
    }
  }

  asio::awaitable<void> serve_tls(tcp::socket socket, std::size_t number) {
    asio::ssl::stream<tcp::socket> stream(std::move(socket), *tls);
    auto [ec] = co_await stream.async_handshake(asio::ssl::stream_base::server,
                                                asio::as_tuple(asio::use_awaitable));
    if (ec) co_return;
    co_await serve(stream, number);
  }

  asio::awaitable<void> serve_plain(tcp::socket socket, std::size_t number) {
    co_await serve(socket, number);
  }

  template <class Stream>
  asio::awaitable<void> serve(Stream& stream, std::size_t number) {
    beast::flat_buffer buffer;
    for (;;) {
      beast::http::request<beast::http::string_body> request;
      auto [ec, n] = co_await beast::http::async_read(stream, buffer, request,
                                                      asio::as_tuple(asio::use_awaitable));
      if (ec) co_return;
      SeenRequest seen_request{std::string(request.method_string()), std::string(request.target()),
                               std::string(request[beast::http::field::host]),
                               std::string(request[beast::http::field::user_agent]), number};
      {
        std::lock_guard guard(mutex);
        seen.push_back(seen_request);
      }
      const Reply reply = handler(seen_request);
      if (reply.stall == Reply::Stall::before_head) co_return co_await wait_forever();
      std::string text = head_text(reply);
      if (reply.pace.count() > 0) {
        if (!co_await write_paced(stream, std::move(text), reply)) co_return;
      } else {
        text += reply.stall == Reply::Stall::mid_body ? reply.body.substr(0, reply.body.size() / 2)
                                                      : reply.body;
        auto [write_ec, written] = co_await asio::async_write(stream, asio::buffer(text),
                                                              asio::as_tuple(asio::use_awaitable));
        if (write_ec) co_return;
      }
      if (reply.stall == Reply::Stall::mid_body) co_return co_await wait_forever();
      if (request.method() == beast::http::verb::connect) co_return;
    }
  }

  // The head, then the body in pieces with the reply's pause before each; false when the
  // connection broke.
  template <class Stream>
  asio::awaitable<bool> write_paced(Stream& stream, std::string head, const Reply& reply) {
    auto [head_ec, head_written] =
        co_await asio::async_write(stream, asio::buffer(head), asio::as_tuple(asio::use_awaitable));
    if (head_ec) co_return false;
    const std::size_t piece = (reply.body.size() + Reply::kPacedPieces - 1) / Reply::kPacedPieces;
    for (std::size_t at = 0; at < reply.body.size(); at += piece) {
      asio::steady_timer timer(io, reply.pace);
      co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
      auto [ec, written] = co_await asio::async_write(
          stream, asio::buffer(reply.body.substr(at, piece)), asio::as_tuple(asio::use_awaitable));
      if (ec) co_return false;
    }
    co_return true;
  }

  // Until the server stops; the client is the one to give up.
  asio::awaitable<void> wait_forever() {
    asio::steady_timer timer(io, std::chrono::hours(24));
    co_await timer.async_wait(asio::as_tuple(asio::use_awaitable));
  }

  void start() {
    asio::co_spawn(io, accept_loop(), asio::detached);
    thread = std::thread([this] { io.run(); });
  }
};

LoopbackServer::LoopbackServer(Handler handler) : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  impl_->start();
}

LoopbackServer::LoopbackServer(Handler handler, Tls tls) : impl_(std::make_unique<Impl>()) {
  impl_->handler = std::move(handler);
  auto& context = impl_->tls.emplace(asio::ssl::context::tls_server);
  context.use_certificate_chain(asio::buffer(tls.certificate_pem));
  context.use_private_key(asio::buffer(tls.private_key_pem), asio::ssl::context::pem);
  impl_->start();
}

LoopbackServer::~LoopbackServer() {
  impl_->io.stop();
  impl_->thread.join();
}

unsigned short LoopbackServer::port() const {
  return impl_->acceptor.local_endpoint().port();
}

std::string LoopbackServer::url(std::string_view path) const {
  return std::string(impl_->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port()) +
         std::string(path);
}

std::vector<SeenRequest> LoopbackServer::requests() const {
  std::lock_guard guard(impl_->mutex);
  return impl_->seen;
}

std::size_t LoopbackServer::connections() const {
  std::lock_guard guard(impl_->mutex);
  return impl_->connection_count;
}

LoopbackServer::Tls self_signed_tls() {
  const auto check = [](bool ok) {
    if (!ok) throw std::runtime_error("could not make a test certificate");
  };
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
  check(key != nullptr);
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), &X509_free);
  check(cert != nullptr);
  check(X509_set_version(cert.get(), 2) == 1);
  check(ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1) == 1);
  check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr);
  check(X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600) != nullptr);
  check(X509_set_pubkey(cert.get(), key.get()) == 1);
  X509_NAME* name = X509_get_subject_name(cert.get());
  check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                                   0) == 1);
  check(X509_set_issuer_name(cert.get(), name) == 1);
  check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0);

  const auto pem = [&](auto&& write) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    check(bio != nullptr && write(bio.get()) == 1);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
  };
  return {
      pem([&](BIO* bio) { return PEM_write_bio_X509(bio, cert.get()); }),
      pem([&](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
      }),
  };
}

void Routes::set(const std::string& target, Reply reply) {
  std::lock_guard lock(mutex_);
  replies_[target] = std::move(reply);
}

Reply Routes::operator()(const SeenRequest& request) const {
  std::lock_guard lock(mutex_);
  auto it = replies_.find(request.target);
  return it != replies_.end() ? it->second : fallback_;
}

}  // namespace kestrova::test
