#include "library/library_commands.hpp"

namespace kestrova::library {

void register_library_commands(ipc::CommandTable& table, const CommandContext& context) {
  register_recent_commands(table);
  register_folder_commands(table);
  register_deck_commands(table, context);
  register_picker_commands(table, context);
}

}  // namespace kestrova::library
