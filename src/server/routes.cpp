#include "server/routes.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <array>
#include <chrono>
#include <utility>

#include "server/handlers.hpp"
#include "server/http/access.hpp"
#include "server/live/ws_session.hpp"
#include "server/slots/routes.hpp"
#include "server/state.hpp"

namespace kestrova::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);

// What one read takes while a connection waits for the first byte of a request.
constexpr std::size_t kFirstRead = 4096;

// Answers a request whose head is longer than the server takes, then closes the connection. The
// rest of the head is read and dropped for a moment first: closing with it unread would reset the
// connection and could destroy the answer before the client reads it.
asio::awaitable<void> refuse_long_head(beast::tcp_stream& stream) {
  Response res =
      text_answer(http::status::request_header_fields_too_large, "Request header fields too large");
  add_cors_headers(res, std::nullopt, {});
  res.keep_alive(false);
  res.prepare_payload();
  stream.expires_after(std::chrono::seconds(5));
  if (auto [ec, n] = co_await http::async_write(stream, res, use_tuple); ec) co_return;
  beast::error_code ignored;
  stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
  stream.expires_after(std::chrono::seconds(1));
  std::array<char, 16 * 1024> dropped;
  for (std::size_t total = 0; total < 1024 * 1024;) {
    auto [ec, n] = co_await stream.async_read_some(asio::buffer(dropped), use_tuple);
    if (ec) break;
    total += n;
  }
}

std::string_view path_of(std::string_view target) {
  return target.substr(0, target.find('?'));
}

}  // namespace

std::optional<RouteMatch> match_route(std::string_view path) {
  if (path == "/" || path == "/presentation") return RouteMatch{Route::presentation, {}};
  if (path == "/audience") return RouteMatch{Route::audience, {}};
  if (path == "/ws") return RouteMatch{Route::ws, {}};
  if (path == "/image-manifest") return RouteMatch{Route::image_manifest, {}};
  if (path == "/upload-image") return RouteMatch{Route::upload_image, {}};
  constexpr std::string_view slide = "/slide/";
  if (path.starts_with(slide)) {
    const std::string_view index = path.substr(slide.size());
    // One non-empty segment.
    if (!index.empty() && index.find('/') == std::string_view::npos) {
      return RouteMatch{Route::slide, index};
    }
    return std::nullopt;
  }
  constexpr std::string_view slides = "/slides/";
  if (path.starts_with(slides)) return RouteMatch{Route::slides, path.substr(slides.size())};
  return std::nullopt;
}

bool route_takes(Route route, http::verb method) {
  if (route == Route::upload_image) return method == http::verb::post;
  return method == http::verb::get || method == http::verb::head;
}

Router::Router(std::shared_ptr<ServerState> state, asio::any_io_executor blocking,
               std::uint16_t port, ServerLimits limits)
    : state_(std::move(state)),
      blocking_(std::move(blocking)),
      port_(port),
      limits_(limits),
      own_{port_, state_->app_page_origin} {}

std::shared_ptr<const Router> build_router(std::shared_ptr<ServerState> state,
                                           asio::any_io_executor blocking, std::uint16_t port,
                                           ServerLimits limits) {
  return std::make_shared<const Router>(std::move(state), std::move(blocking), port, limits);
}

asio::awaitable<void> Router::serve(beast::tcp_stream stream) const {
  beast::flat_buffer buffer;
  for (;;) {
    http::request_parser<http::empty_body> parser;
    // The upload counts its own limit while it reads; no other route reads a body.
    parser.body_limit(boost::none);
    parser.header_limit(limits_.request_head_bytes);
    if (buffer.size() == 0) {
      stream.expires_after(limits_.keep_alive_idle);
      auto [ec, n] = co_await stream.async_read_some(buffer.prepare(kFirstRead), use_tuple);
      if (ec) break;
      buffer.commit(n);
    }
    stream.expires_after(limits_.request_head);
    if (auto [ec, n] = co_await http::async_read_header(stream, buffer, parser, use_tuple); ec) {
      if (ec == http::error::header_limit) co_await refuse_long_head(stream);
      break;
    }
    // Bodies, answers and WebSocket sessions keep their own pace.
    stream.expires_never();
    const auto& req = parser.get();
    const http::verb method = req.method();
    const unsigned version = req.version();
    const bool wants_keep_alive = req.keep_alive();
    // A body no handler reads would be taken for the next request: such a connection is closed
    // after its answer.
    bool body_left = !parser.is_done();
    std::optional<std::string> origin;
    if (auto o = request_origin(req)) origin.emplace(*o);

    Response res;
    bool preflight = false;
    auto host = req.find(http::field::host);
    if (req.count(http::field::host) > 1) {
      // Which of them would count is not for us to guess; HTTP/1.1 calls such a request bad.
      res = text_answer(http::status::bad_request, "More than one Host header");
      res.keep_alive(false);
    } else if (host == req.end() || !is_allowed_host(host->value(), port_)) {
      res = text_answer(http::status::forbidden, "Host not allowed");
    } else if (method == http::verb::options) {
      preflight = true;
      res = empty_answer(http::status::ok);
    } else if (auto match = match_route(path_of(req.target())); !match) {
      // Routes come first; a deck file named like one is reached through "/slides/" only.
      if (method == http::verb::get || method == http::verb::head) {
        res = co_await serve_deck_file(*state_, blocking_, path_of(req.target()));
      } else {
        res = empty_answer(http::status::not_found);
      }
    } else if (!route_takes(match->route, method)) {
      res = empty_answer(http::status::method_not_allowed);
      res.set(http::field::allow, match->route == Route::upload_image ? "POST" : "GET,HEAD");
    } else {
      switch (match->route) {
        case Route::presentation:
          res = co_await serve_presentation(*state_);
          break;
        case Route::audience:
          res = serve_audience_wrapper();
          break;
        case Route::slide:
          res = co_await serve_single_slide(*state_, match->param);
          break;
        case Route::slides:
          res = co_await serve_static(*state_, blocking_, match->param);
          break;
        case Route::image_manifest:
          res = co_await handle_image_manifest(*state_, blocking_);
          break;
        case Route::upload_image:
          if (has_foreign_origin(req, own_)) {
            res = text_answer(http::status::forbidden, "Origin not allowed");
          } else {
            // The handler reads the body itself and says when the connection must close.
            body_left = false;
            res = co_await handle_upload_image(stream, buffer, parser, *state_, blocking_);
          }
          break;
        case Route::ws:
          if (auto refusal = check_ws_handshake(req)) {
            res = text_answer(refusal->status, refusal->text);
          } else if (has_foreign_origin(req, own_)) {
            res = text_answer(http::status::forbidden, "Origin not allowed");
          } else {
            http::request<http::empty_body> upgrade = parser.release();
            co_await handle_ws(std::move(stream), std::move(upgrade), state_, own_);
            co_return;
          }
          break;
      }
    }

    res.version(version);
    add_cors_headers(res, origin ? std::optional<std::string_view>(*origin) : std::nullopt, own_);
    if (preflight) add_preflight_headers(res);
    const bool keep_alive = wants_keep_alive && res.keep_alive() && !body_left;
    if (method == http::verb::head) {
      // Same headers as the GET, Content-Length included, and no body.
      res.content_length(res.body().size());
      res.body().clear();
    } else {
      res.prepare_payload();
    }
    res.keep_alive(keep_alive);
    if (auto [ec, n] = co_await http::async_write(stream, res, use_tuple); ec) break;
    if (!keep_alive) {
      beast::error_code ignored;
      stream.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
      break;
    }
  }
}

}  // namespace kestrova::server
