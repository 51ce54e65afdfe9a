#pragma once
// The application over the GTK shell, wired in a fixed order by `run` (src/lib.cpp): plugins, the
// setup hook, the command dispatcher and the embedded assets are given first; `build` then starts
// GTK and WebKit from the generated context; the event loop's first callback creates the main
// window and calls the setup hook; the loop runs until the last window is gone.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ipc/dispatcher.hpp"
#include "shell/asset_table.hpp"
#include "shell/command_router.hpp"
#include "shell/gtk/asset_scheme.hpp"
#include "shell/gtk/context.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/plugins.hpp"
#include "util/result.hpp"
#include "util/runtime.hpp"

namespace kestrova::shell::gtk {

class Application {
 public:
  // Called once, after the main window exists; an error ends start-up.
  using SetupHook = std::function<Result<>(Application&)>;

  explicit Application(util::Runtime& runtime);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The shell the commands use; its windows exist once the application is built.
  GtkShell& shell() { return shell_; }

  // Before the main window exists, and from the setup hook (the plugin's page script then applies
  // from the next page on).
  void plugin(Plugin plugin);
  void setup(SetupHook hook);
  // The application's command dispatcher; must outlive the application.
  void command_handler(const ipc::Dispatcher& dispatcher);

  // Starts GTK (on the calling thread, which becomes the main thread) and WebKit, and registers
  // the built-in plugins and the application's scheme over the context's assets. Fails when GTK
  // cannot start (no display).
  Result<> build(AppContext context);

  // The event loop's first callback: creates the main window from the configuration, then calls
  // the setup hook. Main thread.
  Result<> ready();

  // Runs the event loop until the main window is gone, then ends the process with status 0;
  // SIGTERM, SIGINT and SIGHUP end it as closing that window does. The loop's first callback is
  // `ready` unless it has run already; a failing `ready` ends the process with status 101.
  [[noreturn]] void run();

 private:
  util::Runtime& runtime_;
  GtkShell shell_;
  std::vector<Plugin> plugins_;
  ipc::CommandTable plugin_table_;
  std::optional<ipc::Dispatcher> plugin_dispatcher_;
  SetupHook setup_;
  CommandRouter router_;
  AppContext context_;
  std::unique_ptr<AppScheme> scheme_;
  WebKitWebContext* web_context_ = nullptr;
  bool ready_ = false;
};

}  // namespace kestrova::shell::gtk
