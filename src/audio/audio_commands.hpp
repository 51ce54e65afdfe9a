#pragma once
// The recording commands: save_audio, load_audio, delete_audio, delete_all_audio,
// list_audio_slides, export_audio, open_microphone_settings.
#include "commands.hpp"  // CommandContext
#include "ipc/dispatcher.hpp"

namespace kestrova::audio {

// Needs `context.runtime`: the file work runs on its blocking pool.
void register_audio_commands(ipc::CommandTable& table, const CommandContext& context);

}  // namespace kestrova::audio
