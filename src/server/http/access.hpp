#pragma once
// Who may talk to the local server, and the cross-origin headers of its answers.
//
// - Host: every request must name the server as `localhost:PORT` or `127.0.0.1:PORT` (its bound
//   port), so that a web site whose name resolves to the loopback address cannot read the deck's
//   folder through the visitor's browser. A request with more than one Host field is refused
//   before this check (see Router::serve).
// - Origin: admitted when it is one of the two pages that use the server: the application's own
//   pages (its scheme and "://", or the http address they are served from in a development or test
//   build), and the pages the server serves itself, whose origin is "http://localhost:" or
//   "http://127.0.0.1:" followed by the bound port, exactly. A page served from any other local
//   port is someone else's. The cross-origin layer never refuses a request by itself; it only adds
//   or leaves out Access-Control-Allow-Origin. WebSocket upgrades and uploads are refused when they
//   carry an Origin that is not admitted.
#include <cstdint>
#include <optional>
#include <string_view>

#include <boost/beast/http/fields.hpp>

namespace kestrova::server {

// The origins a running server counts as its own.
struct OwnOrigins {
  std::uint16_t port = 0;  // the bound port
  // Where the application's pages come from when that is not its scheme (the development server,
  // a test's page server); empty: only the scheme.
  std::string_view app_page_origin;
};

bool is_allowed_origin(std::string_view origin, const OwnOrigins& own);

bool is_allowed_host(std::string_view host, std::uint16_t port);

// The Origin of a request, when it has one.
std::optional<std::string_view> request_origin(const boost::beast::http::fields& request);

// Vary on every answer, Access-Control-Allow-Origin mirroring an admitted origin.
void add_cors_headers(boost::beast::http::fields& response, std::optional<std::string_view> origin,
                      const OwnOrigins& own);

// What a preflight (any OPTIONS request) adds besides the headers above.
void add_preflight_headers(boost::beast::http::fields& response);

// True when the request names an Origin outside the rule (a missing Origin is fine).
bool has_foreign_origin(const boost::beast::http::fields& request, const OwnOrigins& own);

}  // namespace kestrova::server
