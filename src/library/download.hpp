#pragma once
// Downloading a deck by its web address into the private download folder (temp_folder.hpp).
#include <string>
#include <string_view>

#include "http/client.hpp"
#include "util/result.hpp"

namespace kestrova::library {

// Fetches the address with the client, checks that the response is an HTML deck of the product's
// own generator with at least one slide, and saves it as "kestrova-" and the name derived from the
// address (download_rules.hpp), replacing an earlier copy. Answers the saved file's path. Nothing
// is written before every check has passed.
Result<std::string> download_presentation(http::Client& client, std::string_view url);

}  // namespace kestrova::library
