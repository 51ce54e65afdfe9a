#pragma once
// The one HTTP client of the process, shared by every request.
#include <memory>

#include "http/client.hpp"

namespace kestrova::http {

// The process-wide client, created by the first call (threads that ask at the same time wait for
// it) with the proxy settings of the environment at that moment, and kept until the process ends.
std::shared_ptr<Client> AGENT();

}  // namespace kestrova::http
