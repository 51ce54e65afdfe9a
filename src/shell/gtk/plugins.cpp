/*
 * Builds the GTK shell's built-in plugins as Plugin values. Each holds a name, a function that
 * registers synchronous commands into an ipc::CommandTable, and a page script text that is empty
 * for none. The commands capture the shell by reference, so a plugin must not outlive its shell.
 * Argument errors from ipc::Args become the command's answer before the shell is called.
 */
#include "shell/gtk/plugins.hpp"

#include <boost/json/value.hpp>

#include "config/permissions.hpp"
#include "config/settings.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/page_scripts.hpp"
#include "shell/plugin_args.hpp"

namespace kestrova::shell::gtk {

namespace json = boost::json;

Plugin app_plugin() {
  return Plugin{"app",
                [](ipc::CommandTable& table) {
                  table.add_sync("plugin:app|version", [](const ipc::Args&) -> ipc::Outcome {
                    return json::value(json::string(config::version));
                  });
                  table.add_sync("plugin:app|name", [](const ipc::Args&) -> ipc::Outcome {
                    return json::value(json::string(config::product_name));
                  });
                },
                {}};
}

Plugin opener_plugin(Shell& shell, OpenerOptions options) {
  return Plugin{"opener",
                [&shell](ipc::CommandTable& table) {
                  table.add_sync("plugin:opener|open_url",
                                 [&shell](const ipc::Args& args) -> ipc::Outcome {
                                   // When `url` cannot be read as text, the error from Args is the
                                   // answer.
                                   auto url = args.text("url");
                                   if (!url) return url.error();
                                   // The main window's scope for the opener.
                                   if (!config::opener_scope_allows(*url))
                                     return fail("Not allowed to open URL " + *url);
                                   // null_outcome turns the shell's result into null on success,
                                   // or into its error.
                                   return ipc::null_outcome(shell.open_url(*url));
                                 });
                  table.add_sync("plugin:opener|reveal_item_in_dir",
                                 [&shell](const ipc::Args& args) -> ipc::Outcome {
                                   auto path = args.text("path");
                                   if (!path) return path.error();
                                   return ipc::null_outcome(shell.reveal_in_folder(*path));
                                 });
                },
                options.link_handling ? std::string(scripts::opener_links) : std::string()};
}

Plugin process_plugin(GtkShell& shell) {
  return Plugin{
      "process",
      [&shell](ipc::CommandTable& table) {
        table.add_sync("plugin:process|restart", [&shell](const ipc::Args&) -> ipc::Outcome {
          shell.restart();
          // Reached only if restart returns; a successful restart replaces the process before this
          // line.
          return fail("Failed to restart the application");
        });
        table.add_sync("plugin:process|exit", [&shell](const ipc::Args& args) -> ipc::Outcome {
          // A bad code answers with its error, and the process is not ended.
          auto code = exit_code_arg(args);
          if (!code) return code.error();
          // Per the header, exit ends the process only after already queued main-loop work, so
          // this null answer can still reach the page.
          shell.exit(*code);
          return json::value(nullptr);
        });
      },
      {}};
}

}  // namespace kestrova::shell::gtk
