/*
 * Decides whether a request's Origin and Host name this server, and sets the cross-origin headers
 * of its answers. is_allowed_origin serves two callers: add_cors_headers, which mirrors an
 * admitted origin, and has_foreign_origin, which lets callers refuse requests that carry any other
 * origin. request_origin reads the field for both.
 */
#include "server/http/access.hpp"

#include <string>

#include "server/http/app_scheme.hpp"
#include "util/ascii.hpp"

namespace kestrova::server {

namespace http = boost::beast::http;

bool is_allowed_origin(std::string_view origin, const OwnOrigins& own) {
  // An empty Origin is never admitted. Neither is one with a byte outside printable ASCII other
  // than tab, so only such text can reach Access-Control-Allow-Origin.
  if (origin.empty()) return false;
  for (const char ch : origin) {
    const auto c = static_cast<unsigned char>(ch);
    if (c != '\t' && (c < 32 || c > 126)) return false;
  }
  const std::string port = ":" + std::to_string(own.port);
  if (origin == "http://localhost" + port || origin == "http://127.0.0.1" + port) return true;
  if (!own.app_page_origin.empty() && origin == own.app_page_origin) return true;
  const std::string scheme = std::string(kAppScheme) + "://";
  // Any origin that begins with the application's scheme and "://" is admitted, whatever host
  // follows.
  return origin.starts_with(scheme);
}

bool is_allowed_host(std::string_view host, std::uint16_t port) {
  // The last colon splits off the port, so "localhost:8080" gives the name "localhost" and the
  // port text "8080". That text must equal the bound port's decimal text exactly, so "08080"
  // fails.
  const std::size_t colon = host.rfind(':');
  std::string_view name = host;
  if (colon != std::string_view::npos) {
    if (host.substr(colon + 1) != std::to_string(port)) return false;
    name = host.substr(0, colon);
  } else if (port != 80) {
    return false;  // only the default port of http may be left out
  }
  // Only "localhost" is compared without regard to case; the address must match byte for byte.
  return util::equals_ascii_nocase(name, "localhost") || name == "127.0.0.1";
}

std::optional<std::string_view> request_origin(const http::fields& request) {
  auto it = request.find(http::field::origin);
  if (it == request.end()) return std::nullopt;
  return std::string_view(it->value().data(), it->value().size());
}

void add_cors_headers(http::fields& response, std::optional<std::string_view> origin,
                      const OwnOrigins& own) {
  if (origin && is_allowed_origin(*origin, own)) {
    response.set(http::field::access_control_allow_origin, *origin);
  }
  // Vary goes on every answer, admitted or not, so caches keep answers to different origins apart.
  response.set(http::field::vary,
               "origin, access-control-request-method, access-control-request-headers");
}

void add_preflight_headers(http::fields& response) {
  response.set(http::field::access_control_allow_methods, "*");
  response.set(http::field::access_control_allow_headers, "*");
}

bool has_foreign_origin(const http::fields& request, const OwnOrigins& own) {
  auto origin = request_origin(request);
  return origin && !is_allowed_origin(*origin, own);
}

}  // namespace kestrova::server
