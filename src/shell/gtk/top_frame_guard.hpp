#pragma once
// The top frame of a plain web window (the audience window) stays on its page. The pages it
// frames are decks, and a deck's script that shares its origin with the framing page can reach
// past any frame attribute; so the window itself refuses to let its top frame go elsewhere.
#include <webkit2/webkit2.h>

namespace kestrova::shell::gtk {

// Once the view's top frame has shown a page (the empty page aside), every later load of the top
// frame is refused: at its response, or at its start for the addresses that get none
// (shell/held_page.hpp). One that fails before any answer leaves the page as it is instead of the
// web view's error page. The first load is left alone, its error page included.
void hold_first_page(WebKitWebView* view);

// Loads `url` in the held view's top frame: its response is let through (the one answer for
// exactly that address), and the view then holds the page it shows.
void load_in_held_view(WebKitWebView* view, const char* url);

}  // namespace kestrova::shell::gtk
