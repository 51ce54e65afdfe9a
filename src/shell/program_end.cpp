/*
 * Closing the main window, or the last window left, ends the program; any other close does not.
 */
#include "shell/program_end.hpp"

namespace kestrova::shell {

bool closing_ends_program(bool closed_main_window, std::size_t windows_left) {
  return closed_main_window || windows_left == 0;
}

}  // namespace kestrova::shell
