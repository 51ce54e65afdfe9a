#pragma once
// The updater plugin: `plugin:updater|check` and `plugin:updater|download_and_install`.
#include <memory>
#include <string_view>

#include "http/client.hpp"
#include "shell/plugin.hpp"
#include "shell/shell.hpp"
#include "updater/updater.hpp"

namespace kestrova::updater {

// The event that carries the download's progress to the pages, with the payload
// {"event": "Started", "data": {"contentLength": N or null}} once, then
// {"event": "Progress", "data": {"chunkLength": N}} for each piece.
inline constexpr std::string_view kDownloadEvent = "updater://download-progress";

// The settings of the build: the endpoint, the key, the running version and executable.
Result<UpdaterSettings> configured_settings();

// The commands run one at a time on a thread of the plugin's own, so that neither the command
// thread nor the runtime waits for the network.
//   check: null, or {"version", "currentVersion", "date", "body"} of the newer release.
//   download_and_install: null once the new executable is in place.
shell::Plugin updater_plugin(shell::Shell& shell, UpdaterSettings settings,
                             std::shared_ptr<http::Client> client);

}  // namespace kestrova::updater
