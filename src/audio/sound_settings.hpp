#pragma once
// Where the panel sends a presenter whose microphone is refused: the desktop's sound settings.
#include "util/result.hpp"

namespace kestrova::audio {

// Starts "gnome-control-center sound", else "pavucontrol" (each found through the search path,
// never through a shell) and does not wait for it; how the program ends is not looked at. Fails
// with "Failed to open sound settings." only when neither could be started.
Result<> open_microphone_settings();

}  // namespace kestrova::audio
