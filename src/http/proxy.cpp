#include "http/proxy.hpp"

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include <boost/url/parse.hpp>

#include "util/ascii.hpp"

namespace kestrova::http {
namespace {

// In the order of precedence.
constexpr std::array<const char*, 6> kProxyVariables = {"ALL_PROXY",   "all_proxy",  "HTTPS_PROXY",
                                                        "https_proxy", "HTTP_PROXY", "http_proxy"};
constexpr std::array<const char*, 2> kNoProxyVariables = {"NO_PROXY", "no_proxy"};

bool is_proxy_scheme(std::string_view scheme) {
  static constexpr std::array<std::string_view, 6> kSchemes = {"http",    "https",  "socks4",
                                                               "socks4a", "socks5", "socks5h"};
  for (std::string_view known : kSchemes) {
    if (util::equals_ascii_nocase(known, scheme)) return true;
  }
  return false;
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<std::string> proxy_address(std::string_view value) {
  if (value.empty()) return std::nullopt;
  std::string text(value);
  if (text.find("://") == std::string::npos) text.insert(0, "http://");
  const auto url = boost::urls::parse_uri(text);
  if (!url || !is_proxy_scheme(url->scheme())) return std::nullopt;
  if (!url->has_authority() || url->encoded_host().empty()) return std::nullopt;
  // After an authority the path is empty or starts with "/" ("host:80x" is no address).
  if (!url->encoded_path().empty() && !url->encoded_path().starts_with("/")) return std::nullopt;
  if (url->has_port() && !url->port().empty()) {
    // The grammar admits any run of digits; a port has at most 16 bits.
    const std::string_view port = url->port();
    if (port.size() > 5 || std::stoul(std::string(port)) > 65535) return std::nullopt;
  }
  return text;
}

ProxyChoice choose_proxy(const Environment& environment) {
  ProxyChoice choice;
  for (const char* name : kProxyVariables) {
    const auto it = environment.find(name);
    if (it == environment.end()) continue;
    if (auto address = proxy_address(it->second)) {
      choice.proxy = std::move(*address);
      break;
    }
  }
  if (choice.proxy.empty()) return choice;

  // The hosts of both lists, as one list without blanks.
  std::vector<std::string_view> hosts;
  for (const char* name : kNoProxyVariables) {
    const auto it = environment.find(name);
    if (it == environment.end()) continue;
    std::string_view rest = it->second;
    while (!rest.empty()) {
      const auto comma = rest.find(',');
      const std::string_view host = trim(rest.substr(0, comma));
      rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
      if (host.empty()) continue;
      // "*" anywhere means every host; the client honours it only as the whole list.
      if (host == "*") {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
        // GCC 12 at -O3 takes this one-character assignment for a copy of 2^63 bytes (-Wrestrict
        // or -Wstringop-overflow: a false positive on its std::string, GCC bug 105329).
        choice.no_proxy = "*";
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
        return choice;
      }
      hosts.push_back(host);
    }
  }
  for (std::string_view host : hosts) {
    if (!choice.no_proxy.empty()) choice.no_proxy += ',';
    choice.no_proxy += host;
  }
  return choice;
}

Environment proxy_environment() {
  Environment environment;
  const auto read = [&](const char* name) {
    if (const char* value = std::getenv(name)) environment.emplace(name, value);
  };
  for (const char* name : kProxyVariables) read(name);
  for (const char* name : kNoProxyVariables) read(name);
  return environment;
}

}  // namespace kestrova::http
