#pragma once
// The URL scheme under which the window shell serves the application's own pages
// (kestrova://localhost/). Taken at configure time from "app_scheme" of src/config/settings.json.
#include <string_view>

namespace kestrova::server {

#ifndef KESTROVA_APP_SCHEME
#error "KESTROVA_APP_SCHEME is set by src/server/pages/CMakeLists.txt from src/config/settings.json"
#endif
inline constexpr std::string_view kAppScheme = KESTROVA_APP_SCHEME;

}  // namespace kestrova::server
