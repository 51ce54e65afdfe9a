/*
 * Exposes the updater to the page as four asynchronous commands, each of which hands its work to a
 * single-thread pool owned by a shared PluginState, so calls run one after another and off the
 * command thread. A command's lambda captures the shared state, on_worker spawns do_work onto that
 * pool and awaits it, and the work's ipc::Outcome becomes the answer: null or a release object for
 * check, null on success for the others. Download progress is turned into JSON payloads and
 * emitted on the shell under kDownloadEvent.
 */
#include "updater/updater_plugin.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/json/object.hpp>

#include "config/settings.hpp"
#include "updater/install.hpp"

namespace kestrova::updater {

namespace asio = boost::asio;
namespace json = boost::json;

namespace {

// Shared by every command handler through a shared_ptr, so it lives as long as any handler or
// running job holds it. The worker is declared after the updater and is therefore destroyed first,
// its thread joined while the updater still exists.
struct PluginState {
  PluginState(UpdaterSettings settings, std::shared_ptr<http::Client> client)
      : updater(std::move(settings), std::move(client)) {}
  Updater updater;
  asio::thread_pool worker{1};
};

// Absent text becomes JSON null rather than an empty string.
json::value optional_text(const std::optional<std::string>& text) {
  return text ? json::value(json::string(*text)) : json::value(nullptr);
}

// The object the check command answers with; a release without a date or notes gets null for
// "date" and "body".
json::value update_answer(const Release& release, std::string_view current_version) {
  json::object answer;
  answer["version"] = release.version;
  answer["currentVersion"] = current_version;
  answer["date"] = optional_text(release.pub_date);
  answer["body"] = optional_text(release.notes);
  return answer;
}

// A started event with a known length of 1048576 gives {"event": "Started", "data":
// {"contentLength": 1048576}}, and with an unknown length "contentLength" is null; every other
// kind is reported as Progress with the piece's size.
json::value event_payload(const DownloadEvent& event) {
  json::object data;
  json::object payload;
  if (event.kind == DownloadEvent::Kind::started) {
    payload["event"] = "Started";
    data["contentLength"] =
        event.content_length ? json::value(*event.content_length) : json::value(nullptr);
  } else {
    payload["event"] = "Progress";
    data["chunkLength"] = event.chunk_length;
  }
  payload["data"] = std::move(data);
  return payload;
}

// Runs on the worker thread; the shared_ptr held in the coroutine frame keeps the state alive
// until the work returns.
template <class Work>
asio::awaitable<ipc::Outcome> do_work(std::shared_ptr<PluginState> state, Work work) {
  co_return work(*state);
}

// Runs `work` on the plugin's thread and answers with its outcome. (Coroutine parameters, unlike
// a coroutine lambda's captures, live in the coroutine's own frame.)
template <class Work>
asio::awaitable<ipc::Outcome> on_worker(std::shared_ptr<PluginState> state, Work work) {
  // The pool has one thread, so work spawned here runs only after earlier work has finished; the
  // awaiting coroutine resumes on its own executor.
  auto executor = state->worker.get_executor();
  co_return co_await asio::co_spawn(executor, do_work(std::move(state), std::move(work)),
                                    asio::use_awaitable);
}

}  // namespace

// The platform keeps its default; a failure to find the running executable is passed on as the
// error.
Result<UpdaterSettings> configured_settings() {
  auto executable = running_executable();
  if (!executable) return executable.error();
  UpdaterSettings settings;
  settings.endpoint = std::string(config::updater_endpoint);
  settings.pubkey_base64 = std::string(config::updater_pubkey);
  settings.current_version = std::string(config::version);
  settings.executable = std::move(*executable);
  return settings;
}

shell::Plugin updater_plugin(shell::Shell& shell, UpdaterSettings settings,
                             std::shared_ptr<http::Client> client) {
  auto state = std::make_shared<PluginState>(std::move(settings), std::move(client));
  return shell::Plugin{
      "updater",
      [state, &shell](ipc::CommandTable& table) {
        table.add_async("plugin:updater|check", [state](const ipc::Args&) {
          return on_worker(state, [](PluginState& s) -> ipc::Outcome {
            auto found = s.updater.check();
            if (!found) return found.error();
            // No newer release: the page gets null.
            if (!*found) return json::value(nullptr);
            return update_answer(**found, s.updater.settings().current_version);
          });
        });
        // download, install, or both: the progress of a download reaches the page as events.
        const auto progress = [&shell](const DownloadEvent& event) {
          shell.emit(std::string(kDownloadEvent), event_payload(event));
        };
        table.add_async("plugin:updater|download", [state, progress](const ipc::Args&) {
          return on_worker(state, [progress](PluginState& s) -> ipc::Outcome {
            // null_outcome turns a successful Result<> into a null answer and passes an error on.
            return ipc::null_outcome(s.updater.download(progress));
          });
        });
        table.add_async("plugin:updater|install", [state](const ipc::Args&) {
          return on_worker(state, [](PluginState& s) -> ipc::Outcome {
            return ipc::null_outcome(s.updater.install());
          });
        });
        table.add_async("plugin:updater|download_and_install", [state, progress](const ipc::Args&) {
          return on_worker(state, [progress](PluginState& s) -> ipc::Outcome {
            return ipc::null_outcome(s.updater.download_and_install(progress));
          });
        });
      },
      {}};
}

}  // namespace kestrova::updater
