#pragma once
// The program lives as long as its main window: the presenter's view is the one way to steer it,
// so closing that window ends the program, and the other windows (the audience window) close
// with it.
//
// Before it ends, however it is told to (the main window closed, SIGTERM, SIGINT, SIGHUP), the
// main page stores what it still holds: a note typed a moment ago, a narration take being
// recorded. The program waits for that a few seconds at most, so a page that never answers cannot
// keep it alive.
#include <chrono>
#include <cstddef>

namespace kestrova::shell {

// Whether closing a window ends the program: it was the main window, or no window is left.
bool closing_ends_program(bool closed_main_window, std::size_t windows_left);

// How long the program waits for the main page to store what it holds.
inline constexpr std::chrono::milliseconds kPageFlushBound{5000};

// Run in the main page: calls the page's function that stores what it holds, and settles once
// that is done.
inline constexpr const char* kPageFlushScript =
    "const flush = window.__kestrovaFlush;"
    " if (typeof flush === 'function') await flush(); return true;";

}  // namespace kestrova::shell
