#pragma once
// The program lives as long as its main window: the presenter's view is the one way to steer it,
// so closing that window ends the program, and the other windows (the audience window) close
// with it.
#include <cstddef>

namespace kestrova::shell {

// Whether closing a window ends the program: it was the main window, or no window is left.
bool closing_ends_program(bool closed_main_window, std::size_t windows_left);

}  // namespace kestrova::shell
