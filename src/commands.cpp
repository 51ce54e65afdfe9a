#include "commands.hpp"

#include "audio/audio_commands.hpp"
#include "installer/installer_commands.hpp"
#include "library/library_commands.hpp"
#include "notes/notes_commands.hpp"
#include "server/live/audience_window.hpp"
#include "server/live/presentation_commands.hpp"

namespace kestrova {

ipc::CommandTable build_command_table(const CommandContext& context) {
  ipc::CommandTable table;
  server::register_audience_commands(table, context);
  server::register_server_commands(table, context);
  library::register_library_commands(table, context);
  notes::register_notes_commands(table, context);
  audio::register_audio_commands(table, context);
  installer::register_installer_commands(table, context);
  return table;
}

}  // namespace kestrova
