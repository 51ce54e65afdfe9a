/*
 * Registers every library command through the four part registrars; only the deck commands take
 * the blocking executor.
 */
#include "library/library_commands.hpp"

#include <utility>

namespace kestrova::library {

void register_library_commands(ipc::CommandTable& table, shell::Shell* shell,
                               boost::asio::any_io_executor blocking) {
  register_recent_commands(table);
  register_folder_commands(table);
  register_deck_commands(table, shell, std::move(blocking));
  register_picker_commands(table, shell);
}

}  // namespace kestrova::library
