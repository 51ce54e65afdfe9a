#pragma once
// The application's start-up: wires everything once on the main thread, then hands that thread
// to the window shell's event loop for the rest of the process's life.

namespace kestrova {

[[noreturn]] void run();

}  // namespace kestrova
