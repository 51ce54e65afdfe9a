#pragma once
// Where the main window's frames may go. Its top frame shows only the application's own pages;
// its subframes (the presenter's stage and thumbnails on the local server, and whatever a deck
// embeds) may load web addresses, but never the application's pages, local files or other
// schemes.
#include <string>
#include <string_view>

namespace kestrova::shell {

// "kestrova://localhost": where the embedded user interface is served.
std::string_view scheme_origin();

// The origin of the application's pages: scheme_origin(), or the development server's
// "http://localhost:1430" in a debug build configured for it.
std::string_view app_origin();

// The first page of the main window: the origin followed by "/".
std::string app_start_page();

// Whether the address is a page of the application's own origin.
bool is_app_page(std::string_view uri);

// Whether any frame of the main window may start loading the address: the app scheme, http and
// https, about:, data: and blob:. Everything else (file:, other schemes) is refused.
bool main_window_may_load(std::string_view uri);

// Whether the main window's top frame may show the address: only the application's own pages.
bool main_window_may_show(std::string_view uri);

// Whether a frame inside the main window's page may show the address: what any frame may load,
// except the application's own scheme and pages, which belong to the top frame alone.
bool main_window_frame_may_show(std::string_view uri);

}  // namespace kestrova::shell
