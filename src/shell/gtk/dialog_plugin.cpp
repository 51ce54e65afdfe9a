// The dialog plugin's commands over the GTK shell's dialogs; each waits for its dialog on the
// runtime while the dialog is shown on the main thread.
#include <boost/json/array.hpp>

#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/plugins.hpp"

namespace kestrova::shell::gtk {

namespace asio = boost::asio;
namespace json = boost::json;

namespace {

// A message dialog whose answer is true for `yes`, false for any other response, or null when
// `yes` is 0 (the plain message, which has nothing to decide).
ipc::AsyncCommand message_command(GtkShell& shell, GtkButtonsType buttons, int yes) {
  return [&shell, buttons, yes](const ipc::Args& args) -> asio::awaitable<ipc::Outcome> {
    auto spec = message_dialog_args(args);
    if (!spec) co_return spec.error();
    auto shown = shell.message_dialog(std::move(*spec), buttons);
    const int response = co_await std::move(shown);
    if (yes == 0) co_return json::value(nullptr);
    co_return json::value(response == yes);
  };
}

asio::awaitable<ipc::Outcome> open_command(GtkShell& shell, const ipc::Args& args) {
  auto options = file_dialog_args(args);
  if (!options) co_return options.error();
  const bool multiple = options->multiple;
  auto shown = shell.choose(std::move(*options));
  auto chosen = co_await std::move(shown);
  if (!chosen) co_return chosen.error();
  if (!*chosen) co_return json::value(nullptr);
  if (!multiple) co_return json::value(json::string((*chosen)->front()));
  json::array paths;
  for (const std::string& path : **chosen) paths.emplace_back(json::string(path));
  co_return json::value(std::move(paths));
}

asio::awaitable<ipc::Outcome> save_command(GtkShell& shell, const ipc::Args& args) {
  auto options = file_dialog_args(args);
  if (!options) co_return options.error();
  auto shown = shell.save_file_dialog(std::move(options->spec));
  std::optional<std::string> chosen = co_await std::move(shown);
  if (!chosen) co_return json::value(nullptr);
  if (!g_utf8_validate(chosen->data(), static_cast<gssize>(chosen->size()), nullptr))
    co_return fail("Failed to read the chosen path: it is not valid UTF-8");
  co_return json::value(json::string(*chosen));
}

}  // namespace

Plugin dialog_plugin(GtkShell& shell) {
  return Plugin{
      "dialog",
      [&shell](ipc::CommandTable& table) {
        table.add_async("plugin:dialog|ask",
                        message_command(shell, GTK_BUTTONS_YES_NO, GTK_RESPONSE_YES));
        table.add_async("plugin:dialog|confirm",
                        message_command(shell, GTK_BUTTONS_OK_CANCEL, GTK_RESPONSE_OK));
        table.add_async("plugin:dialog|message", message_command(shell, GTK_BUTTONS_OK, 0));
        table.add_async("plugin:dialog|open",
                        [&shell](const ipc::Args& args) { return open_command(shell, args); });
        table.add_async("plugin:dialog|save",
                        [&shell](const ipc::Args& args) { return save_command(shell, args); });
      },
      {}};
}

}  // namespace kestrova::shell::gtk
