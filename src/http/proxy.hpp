#pragma once
// Which proxy the HTTP client uses, decided once from the environment when the client is created.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::http {

// The values of environment variables by name; a variable that is not set is absent.
using Environment = std::map<std::string, std::string, std::less<>>;

struct ProxyChoice {
  // The proxy address every request goes through; empty for a direct connection.
  std::string proxy;
  // The hosts that bypass the proxy, comma-separated ("*" for all); empty for none.
  std::string no_proxy;
};

// The proxy address a variable's value names: a URL with the scheme http, https, socks4,
// socks4a, socks5 or socks5h and a host, or "host[:port]" meaning an http proxy. Nothing when the
// value is empty or not such an address.
std::optional<std::string> proxy_address(std::string_view value);

// The first of ALL_PROXY, all_proxy, HTTPS_PROXY, https_proxy, HTTP_PROXY and http_proxy that
// holds a valid proxy address, used for every request whatever its scheme; the hosts listed in
// NO_PROXY or no_proxy bypass it.
ProxyChoice choose_proxy(const Environment& environment);

// The process's current values of the variables that choose_proxy reads.
Environment proxy_environment();

}  // namespace kestrova::http
