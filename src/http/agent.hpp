#pragma once
// The one HTTP client of the process, shared by every request.
#include <memory>

#include "http/client.hpp"
#include "http/proxy.hpp"

namespace kestrova::http {

// The variables that shorten the client's time limits, in whole seconds from 1 to 3600 (tests set
// them so that a request to a silent server fails quickly); any other value keeps the default.
inline constexpr const char* kConnectTimeoutVariable = "KESTROVA_HTTP_CONNECT_TIMEOUT";
inline constexpr const char* kStallTimeVariable = "KESTROVA_HTTP_STALL_TIME";

// The client's settings from these environment values: the proxy that choose_proxy picks, and the
// connect time-out and stall time of the variables above.
ClientSettings agent_settings(const Environment& environment);

// The process-wide client, created by the first call (threads that ask at the same time wait for
// it) with the settings of the environment at that moment, and kept until the process ends.
std::shared_ptr<Client> AGENT();

}  // namespace kestrova::http
