#pragma once
// The WebSocket session of "/ws": the handshake check, then per session a greeting with the
// current slide, a forwarder of the broadcast channel and a reader of what the page reports.
#include <memory>
#include <optional>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>

namespace kestrova::server {

struct ServerState;
struct OwnOrigins;

struct HandshakeRefusal {
  boost::beast::http::status status;
  std::string_view text;  // plain-text body
};

// The upgrade checks, in order: method GET (405), Connection names "upgrade", Upgrade is
// "websocket", Sec-WebSocket-Key present, Sec-WebSocket-Version "13" (400 each), HTTP/1.1 (426).
// Nothing when the request may be upgraded.
std::optional<HandshakeRefusal> check_ws_handshake(
    const boost::beast::http::request<boost::beast::http::empty_body>& request);

// Completes the upgrade (answering 101) and runs the session until the page goes away. The
// stream's executor must be a strand of its own: the reader and the forwarder both run on it.
boost::asio::awaitable<void> handle_ws(
    boost::beast::tcp_stream stream,
    boost::beast::http::request<boost::beast::http::empty_body> request,
    std::shared_ptr<ServerState> state, const OwnOrigins& own);

}  // namespace kestrova::server
