#include "plugin_commands.hpp"

#include <cstdlib>
#include <string>

#include "ipc/args.hpp"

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
  if (name == "plugin:process|restart") {
    shell.restart();
    return ipc::Outcome(boost::json::value(nullptr));
  }
  return std::nullopt;
}

}  // namespace kestrova::harness
