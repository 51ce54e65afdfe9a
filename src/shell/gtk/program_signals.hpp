#pragma once
// SIGTERM (log-out, shutdown), SIGINT (Ctrl+C in a terminal) and SIGHUP (the terminal went away)
// end the program as closing its main window does, so nothing the page still holds is lost and
// the program ends with status 0.
#include <functional>

namespace kestrova::shell::gtk {

// Main thread: `end` runs on the main loop for each of the signals from now on.
void end_program_on_signals(std::function<void()> end);

}  // namespace kestrova::shell::gtk
