#pragma once
// The slide library's commands: recent files, watched folders, deck checks and downloads, the
// onboarding flag, the sample deck and the file pickers.
#include <boost/asio/any_io_executor.hpp>

#include "ipc/dispatcher.hpp"
#include "shell/shell.hpp"

namespace kestrova::library {

// Downloads and reveals run on `blocking`; the reveal and the pickers need the window `shell`, and
// are not registered without one (null).
void register_library_commands(ipc::CommandTable& table, shell::Shell* shell,
                               boost::asio::any_io_executor blocking);

// The parts, one per file.
void register_recent_commands(ipc::CommandTable& table);  // recent_commands.cpp
void register_folder_commands(ipc::CommandTable& table);  // folder_commands.cpp
void register_deck_commands(ipc::CommandTable& table, shell::Shell* shell,
                            boost::asio::any_io_executor blocking);  // deck_commands.cpp
void register_picker_commands(ipc::CommandTable& table,
                              shell::Shell* shell);  // picker_commands.cpp

}  // namespace kestrova::library
