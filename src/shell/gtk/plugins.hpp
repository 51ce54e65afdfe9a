#pragma once
// The shell's plugins: each adds its commands ("plugin:NAME|COMMAND") to the plugin table, and may
// add a script to the bridge's world of the main window's pages.
#include <functional>
#include <string>

#include "ipc/dispatcher.hpp"
#include "shell/shell.hpp"

namespace kestrova::shell::gtk {

struct Plugin {
  std::string name;
  std::function<void(ipc::CommandTable&)> commands;
  std::string page_script;  // may be empty
};

// Built in: `plugin:app|version` (the version text, "0.9.3") and `plugin:app|name`.
Plugin app_plugin();

struct OpenerOptions {
  // Links with target "_blank" (or clicked with Control or Shift) to web, mail and phone
  // addresses open in the desktop's default application.
  bool link_handling = false;
};
// `plugin:opener|open_url` {url}: within the opener's scope, with the desktop's default handler.
Plugin opener_plugin(Shell& shell, OpenerOptions options);

// `plugin:process|restart`: replaces the process with a fresh start of the executable.
Plugin process_plugin(Shell& shell);

}  // namespace kestrova::shell::gtk
