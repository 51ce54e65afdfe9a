#pragma once
// A plain web window (the audience window) holds the first page it shows: every later load of its
// top frame is refused. A load that gets a response (web addresses, data: and blob: ones) is
// refused when the response comes, where the web view tells the top frame from the others. The
// addresses below get no response to refuse, so their navigations are refused as soon as they
// start, in whichever frame: the web view does not say which frame a navigation is for.
#include <string_view>

namespace kestrova::shell {

// Whether a navigation to the address, once the window holds its page, is refused at its start:
// about: pages (about:blank and the like) and javascript: addresses. about:srcdoc, which is only
// ever a frame's own inline document, is left alone.
bool held_window_refuses_at_start(std::string_view uri);

}  // namespace kestrova::shell
