#include "commands.hpp"

namespace kestrova {

ipc::CommandTable build_command_table(const CommandContext& context) {
  ipc::CommandTable table;
  (void)context;
  return table;
}

}  // namespace kestrova
