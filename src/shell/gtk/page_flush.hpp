#pragma once
// Asking the main page to store what it still holds before the program ends (program_end.hpp).
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>

namespace kestrova::shell::gtk {

// Main thread: calls the page's flush function and then `done`, once: when the page has answered
// (stored or failed), when it cannot be asked (no such function, its web process gone), or after
// `bound`, whichever comes first.
void flush_page(WebKitWebView* view, std::chrono::milliseconds bound, std::function<void()> done);

}  // namespace kestrova::shell::gtk
