#include "lib.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>

#include <cstdio>
#include <cstdlib>

#include "commands.hpp"
#include "config/settings.hpp"
#include "http/agent.hpp"
#include "server/live/presentation.hpp"
#include "server/state.hpp"
#include "shell/assets/embedded.hpp"
#include "shell/gtk/context.hpp"
#include "shell/gtk/plugins.hpp"
#include "shell/navigation_policy.hpp"
#include "updater/updater_plugin.hpp"

namespace kestrova {

namespace {

namespace asio = boost::asio;

// Called once the main window exists. The updater plugin registers here.
Result<> setup(shell::gtk::Application& app) {
  auto settings = updater::configured_settings();
  if (!settings) return settings.error();
  app.plugin(updater::updater_plugin(app.shell(), std::move(*settings), http::AGENT()));
  return {};
}

// The main window's page is gone for good: the presentation it steered ends with it, and the
// window shows the home screen with the line that says why.
asio::awaitable<void> end_with_lost_page(std::shared_ptr<server::ServerState> session,
                                         shell::gtk::GtkShell* shell, shell::PageLoss loss) {
  const std::optional<std::string> deck = co_await server::end_presentation(*session, shell);
  shell->show_home_notice(shell::lost_page_line(loss, deck));
}

}  // namespace

// 1. The one presentation session, shared by every command, the server and its sessions. The
//    server takes the development server's pages for the application's own, where they come from.
// 2. The application over the shell's defaults.
WiredApplication::WiredApplication(util::Runtime& runtime)
    : session(server::ServerState::create(config::use_dev_server ? std::string(shell::app_origin())
                                                                 : std::string())),
      app(runtime) {
  // 3. The opener, with its link handling on.
  app.plugin(shell::gtk::opener_plugin(app.shell(), {.link_handling = true}));
  // 4. The dialog plugin.
  app.plugin(shell::gtk::dialog_plugin(app.shell()));
  // 5. The process plugin.
  app.plugin(shell::gtk::process_plugin(app.shell()));
  // 6. The setup hook.
  app.setup(&setup);
  // 7, 8. The session, handed to the commands once, and the command dispatcher.
  const CommandContext context{session, &app.shell(), &runtime};
  dispatcher = std::make_unique<ipc::Dispatcher>(build_command_table(context), runtime.commands(),
                                                 runtime.runtime());
  app.command_handler(*dispatcher);
  app.shell().on_main_page_lost([session = session, shell = &app.shell(),
                                 executor = runtime.runtime()](shell::PageLoss loss) {
    asio::co_spawn(executor, end_with_lost_page(session, shell, loss), asio::detached);
  });
}

void run() {
  util::Runtime runtime;
  WiredApplication wired(runtime);

  // 9, 10. The generated context with the embedded assets, built on a thread of its own.
  shell::gtk::AppContext generated = shell::gtk::build_context_on_own_thread(
      shell::assets::ui_assets(), shell::assets::app_icons());

  // 11. The application: GTK, WebKit and the built-in plugins.
  if (auto built = wired.app.build(std::move(generated)); !built) {
    std::fprintf(stderr, "error while building the application: %s\n", built.error().text.c_str());
    std::exit(101);
  }
  // 12. The event loop; it never returns.
  wired.app.run();
}

}  // namespace kestrova
