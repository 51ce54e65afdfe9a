/*
 * Builds the command table by passing one table through each area's registration function, along
 * with the session, window shell and runtime executors each one needs.
 */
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
  // The runtime must be set, since it is dereferenced unchecked; its blocking executor serves the
  // server, library, audio and installer commands.
  util::Runtime& runtime = *context.runtime;
  server::register_audience_commands(table, context.shell);
  server::register_server_commands(table, context.session, {runtime.runtime(), runtime.blocking()},
                                   context.shell);
  library::register_library_commands(table, context.shell, runtime.blocking());
  notes::register_notes_commands(table);
  audio::register_audio_commands(table, runtime.blocking());
  installer::register_installer_commands(
      table, runtime.blocking(),
      context.skill_manifest_url.value_or(installer::SKILL_MANIFEST_URL));
  return table;
}

}  // namespace kestrova
