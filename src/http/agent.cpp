/*
 * Builds the process's single HTTP client from the environment. The proxy variables and the two
 * time-limit variables are read once, and agent_settings turns them into ClientSettings. A default
 * limit is replaced only when its variable holds whole seconds from 1 to 3600. AGENT creates the
 * client on its first call and returns shared pointers to it.
 */
#include "http/agent.hpp"

#include <charconv>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace kestrova::http {

namespace {

constexpr long kMaxLimitSeconds = 3600;

// The variable's value as whole seconds, when it is one within the accepted range.
std::optional<std::chrono::seconds> seconds_of(const Environment& environment,
                                               std::string_view name) {
  const auto it = environment.find(name);
  if (it == environment.end()) return std::nullopt;
  const std::string& text = it->second;
  long value = 0;
  // The whole text must parse: "30s" stops early at 's', " 30" fails outright, and "0" or "-5"
  // parse but fall below 1.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1 ||
      value > kMaxLimitSeconds)
    return std::nullopt;
  return std::chrono::seconds(value);
}

Environment agent_environment() {
  Environment environment = proxy_environment();
  for (const char* name : {kConnectTimeoutVariable, kStallTimeVariable}) {
    // Unset variables stay absent, so their defaults remain.
    if (const char* value = std::getenv(name)) environment.emplace(name, value);
  }
  return environment;
}

}  // namespace

ClientSettings agent_settings(const Environment& environment) {
  ClientSettings settings{.proxy = choose_proxy(environment)};
  if (auto limit = seconds_of(environment, kConnectTimeoutVariable))
    settings.connect_timeout = *limit;
  if (auto limit = seconds_of(environment, kStallTimeVariable)) settings.stall_time = *limit;
  return settings;
}

std::shared_ptr<Client> AGENT() {
  // Never destroyed: a request may still run on some thread while the process exits.
  static const auto* const agent =
      new std::shared_ptr<Client>(std::make_shared<Client>(agent_settings(agent_environment())));
  return *agent;
}

}  // namespace kestrova::http
