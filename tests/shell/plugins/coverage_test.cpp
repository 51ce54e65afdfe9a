// Every plugin command the main window's list allows has a command behind it, apart from the
// updater's, which its own plugin adds from the setup hook.
#include <gtest/gtest.h>

#include "config/permissions.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/plugins.hpp"

namespace kestrova::shell::gtk {
namespace {

TEST(PluginCoverage, EveryAllowedCommandExists) {
  GtkShell shell;
  ipc::CommandTable table;
  for (Plugin plugin : {app_plugin(), event_plugin(shell), opener_plugin(shell, {}),
                        dialog_plugin(shell), process_plugin(shell)})
    plugin.commands(table);
  for (std::string_view name : config::main_window_plugin_commands()) {
    if (name.starts_with("plugin:updater|")) continue;
    EXPECT_NE(table.find(name), nullptr) << name;
  }
}

}  // namespace
}  // namespace kestrova::shell::gtk
