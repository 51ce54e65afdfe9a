#pragma once
// One request on a prepared libcurl handle: the final response's head and body are handed to a
// sink as they arrive, and the outcome is turned into a result.
#include <curl/curl.h>

#include "http/client.hpp"

namespace kestrova::http {

// Performs the transfer of the handle, whose address and settings are already set; installs its
// own header, body and error-text hooks.
Result<Fetched> run_transfer(CURL* easy, BodySink& sink);

}  // namespace kestrova::http
