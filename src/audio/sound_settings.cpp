/*
 * Opens the desktop's sound settings by trying two programs in turn, failing only when neither
 * starts.
 */
#include "audio/sound_settings.hpp"

#include "util/process.hpp"

namespace kestrova::audio {

Result<> open_microphone_settings() {
  if (util::start_detached("gnome-control-center", {"sound"})) return {};
  if (util::start_detached("pavucontrol", {})) return {};
  return fail("Failed to open sound settings.");
}

}  // namespace kestrova::audio
