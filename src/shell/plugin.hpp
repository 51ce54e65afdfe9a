#pragma once
// A plugin of the window shell: it adds its commands ("plugin:NAME|COMMAND") to the plugin table,
// and may add a script to the bridge's world of the main window's pages.
#include <functional>
#include <string>

#include "ipc/dispatcher.hpp"

namespace kestrova::shell {

struct Plugin {
  std::string name;
  std::function<void(ipc::CommandTable&)> commands;
  std::string page_script;  // may be empty
};

}  // namespace kestrova::shell
