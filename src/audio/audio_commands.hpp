#pragma once
// The recording commands: save_audio, load_audio, delete_audio, delete_all_audio,
// list_audio_slides, export_audio, open_microphone_settings.
#include <boost/asio/any_io_executor.hpp>

#include "ipc/dispatcher.hpp"

namespace kestrova::audio {

// The file work runs on `blocking`.
void register_audio_commands(ipc::CommandTable& table, boost::asio::any_io_executor blocking);

}  // namespace kestrova::audio
