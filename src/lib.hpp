#pragma once
// The application's start-up: wires everything once on the main thread, then hands that thread
// to the window shell's event loop for the rest of the process's life.
#include <memory>

#include "ipc/dispatcher.hpp"
#include "shell/gtk/application.hpp"
#include "util/runtime.hpp"

namespace kestrova {

namespace server {
struct ServerState;
}

// Everything run() wires before the application is built: the session, the application with its
// plugins and setup hook, and the command dispatcher. The tests of the real window build the same.
struct WiredApplication {
  explicit WiredApplication(util::Runtime& runtime);

  std::shared_ptr<server::ServerState> session;
  shell::gtk::Application app;
  std::unique_ptr<ipc::Dispatcher> dispatcher;
};

[[noreturn]] void run();

}  // namespace kestrova
