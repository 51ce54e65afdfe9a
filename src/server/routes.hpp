#pragma once
// The local server's request handling: the route table, the cross-origin layer and the loop that
// serves one connection (HTTP/1.1 keep-alive, handing "/ws" over to a WebSocket session).
//
// Routes, matched on the path exactly as sent (the query plays no part):
//   "/", "/presentation"   GET   the deck with the presenter script
//   "/audience"            GET   the audience wrapper page
//   "/slide/{index}"       GET   one slide as a static page
//   "/ws"                  GET   WebSocket session (HEAD reaches its handshake check too)
//   "/slides/{*path}"      GET   a file from the deck's folder
//   "/image-manifest"      GET   slot id to image path (server/slots/routes.hpp)
//   "/upload-image"        POST  stores an image for a slot (server/slots/routes.hpp)
// A GET route answers HEAD with the same status and headers and no body; another method on a
// routed path is 405 with an empty body. A GET or HEAD on a path without a route gets the file of
// that name in the deck's folder, as "/slides/{*path}" would give it: the deck page at "/" finds
// its styles, scripts, images and fonts by their relative references. Anything else there is 404
// with an empty body. OPTIONS on any path is a preflight answered by the cross-origin layer itself.
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/verb.hpp>

#include "server/http/access.hpp"
#include "server/http/limits.hpp"
#include "server/http/listener.hpp"

namespace kestrova::server {

struct ServerState;

enum class Route { presentation, audience, slide, ws, slides, image_manifest, upload_image };

struct RouteMatch {
  Route route;
  std::string_view param;  // "/slide/{index}" and "/slides/{*path}": the raw (encoded) rest
};

// The route of a request path (without its query), if any.
std::optional<RouteMatch> match_route(std::string_view path);

// Whether the route takes the method (GET routes take HEAD as well).
bool route_takes(Route route, boost::beast::http::verb method);

class Router final : public ConnectionHandler {
 public:
  // `port` is the port the server is bound to: the only one a request's Host may name.
  Router(std::shared_ptr<ServerState> state, boost::asio::any_io_executor blocking,
         std::uint16_t port, ServerLimits limits = {});

  // Serves the requests of one connection until it closes, becomes a WebSocket session, or misses
  // a time limit of its request heads (then it is closed without an answer). A head over the size
  // limit is answered 431, a request with more than one Host field 400, and the connection closed.
  // The stream's executor must be a strand of its own.
  boost::asio::awaitable<void> serve(boost::beast::tcp_stream stream) const override;

 private:
  std::shared_ptr<ServerState> state_;
  boost::asio::any_io_executor blocking_;
  std::uint16_t port_;
  ServerLimits limits_;
  OwnOrigins own_;
};

std::shared_ptr<const Router> build_router(std::shared_ptr<ServerState> state,
                                           boost::asio::any_io_executor blocking,
                                           std::uint16_t port, ServerLimits limits = {});

}  // namespace kestrova::server
