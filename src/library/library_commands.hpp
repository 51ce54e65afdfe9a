#pragma once
// The slide library's commands: recent files, watched folders, deck checks and downloads, the
// onboarding flag, the sample deck and the file pickers.
#include "commands.hpp"  // CommandContext
#include "ipc/dispatcher.hpp"

namespace kestrova::library {

// Needs `context.runtime`: downloads and reveals run on its blocking pool.
void register_library_commands(ipc::CommandTable& table, const CommandContext& context);

// The parts, one per file.
void register_recent_commands(ipc::CommandTable& table);  // recent_commands.cpp
void register_folder_commands(ipc::CommandTable& table);  // folder_commands.cpp
void register_deck_commands(ipc::CommandTable& table,
                            const CommandContext& context);  // deck_commands.cpp
void register_picker_commands(ipc::CommandTable& table,
                              const CommandContext& context);  // picker_commands.cpp

}  // namespace kestrova::library
