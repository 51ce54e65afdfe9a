#pragma once
// The shell's own plugin commands ("plugin:NAME|COMMAND") as the harness answers them: the
// application version, opening a URL, the save dialog and restarting (the last three through the
// recording shell), and the updater's check.
#include <optional>
#include <string_view>

#include <boost/json/object.hpp>

#include "ipc/dispatcher.hpp"
#include "shell/shell.hpp"

namespace kestrova::harness {

// No value when the name is no plugin command the harness knows.
std::optional<ipc::Outcome> run_plugin_command(std::string_view name,
                                               const boost::json::object& args,
                                               shell::Shell& shell);

}  // namespace kestrova::harness
