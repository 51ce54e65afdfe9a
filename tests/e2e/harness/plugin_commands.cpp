#include "plugin_commands.hpp"

#include <cstdlib>
#include <string>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "ipc/args.hpp"
#include "shell/plugin_args.hpp"

namespace kestrova::harness {

std::optional<ipc::Outcome> run_plugin_command(std::string_view name,
                                               const boost::json::object& args,
                                               shell::Shell& shell) {
  const ipc::Args decoded(args, name);
  if (name == "plugin:app|version") {
    return ipc::Outcome(boost::json::value(KESTROVA_HARNESS_VERSION));
  }
  if (name == "plugin:opener|open_url") {
    auto url = decoded.text("url");
    if (!url) return ipc::Outcome(url.error());
    auto opened = shell.open_url(*url);
    if (!opened) return ipc::Outcome(opened.error());
    return ipc::Outcome(boost::json::value(nullptr));
  }
  if (name == "plugin:updater|check") {
    // No newer version, unless KESTROVA_HARNESS_UPDATE_CHECK_ERROR makes the check fail with
    // that text (the page then reads the update manifest itself).
    const char* error = std::getenv("KESTROVA_HARNESS_UPDATE_CHECK_ERROR");
    if (error != nullptr && *error != '\0') return ipc::Outcome(fail(std::string(error)));
    return ipc::Outcome(boost::json::value(nullptr));
  }
  if (name == "plugin:dialog|save") {
    // The page's options, decoded as the shell decodes them; the answer is the next scripted one.
    auto options = shell::file_dialog_args(decoded);
    if (!options) return ipc::Outcome(options.error());
    boost::asio::io_context io;
    auto chosen = boost::asio::co_spawn(io, shell.save_file_dialog(std::move(options->spec)),
                                        boost::asio::use_future);
    io.run();
    auto path = chosen.get();
    return ipc::Outcome(path ? boost::json::value(*path) : boost::json::value(nullptr));
  }
  if (name == "plugin:process|restart") {
    shell.restart();
    return ipc::Outcome(boost::json::value(nullptr));
  }
  return std::nullopt;
}

}  // namespace kestrova::harness
