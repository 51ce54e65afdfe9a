#pragma once
// A web view's capture devices and sound: its permission requests are answered by
// grants_media_request() (media_permission.hpp), capture is on in its settings only where it may
// be granted.
#include <webkit2/webkit2.h>

#include "shell/gtk/media_permission.hpp"

namespace kestrova::shell::gtk {

// Main thread, once per web view, before its first page loads.
void answer_media_requests(WebKitWebView* view, WindowRole role);

}  // namespace kestrova::shell::gtk
