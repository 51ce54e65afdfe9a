// The sample deck and the native pickers for a deck file or a folder.
#include <boost/json/string.hpp>

#include "library/library_commands.hpp"
#include "library/sample_deck.hpp"
#include "util/utf8.hpp"

namespace kestrova::library {

namespace asio = boost::asio;
namespace json = boost::json;
using ipc::Args;
using ipc::Outcome;

namespace {

shell::DialogSpec open_file_spec() {
  shell::DialogSpec spec;
  spec.title = "Open HTML Presentation";
  spec.filters.push_back({"HTML Files", {"html", "htm"}});
  return spec;
}

shell::DialogSpec pick_folder_spec() {
  shell::DialogSpec spec;
  spec.title = "Select Presentation Folder";
  return spec;
}

// The chosen path as the dialog gave it, or null when the user cancelled. Built outside the
// coroutines: GCC 12 reports false warnings for strings assembled inside a coroutine frame.
Outcome chosen_answer(const std::optional<std::string>& chosen, const char* invalid_utf8) {
  if (!chosen) return json::value(nullptr);
  if (!util::is_valid_utf8(*chosen)) return fail(invalid_utf8);
  return json::value(json::string(*chosen));
}

asio::awaitable<Outcome> open_file(shell::Shell* shell) {
  auto dialog = shell->open_file_dialog(open_file_spec());
  const std::optional<std::string> chosen = co_await std::move(dialog);
  co_return chosen_answer(chosen, "File path contains invalid UTF-8");
}

asio::awaitable<Outcome> pick_folder(shell::Shell* shell) {
  auto dialog = shell->pick_folder_dialog(pick_folder_spec());
  const std::optional<std::string> chosen = co_await std::move(dialog);
  co_return chosen_answer(chosen, "Folder path contains invalid UTF-8");
}

}  // namespace

void register_picker_commands(ipc::CommandTable& table, shell::Shell* shell) {
  table.add_sync("load_sample_presentation", [](const Args&) -> Outcome {
    auto path = load_sample_presentation();
    if (!path) return path.error();
    return json::value(json::string(*path));
  });

  if (shell == nullptr) return;  // no window shell: no dialogs
  table.add_async("open_file", [shell](const Args&) { return open_file(shell); });
  table.add_async("pick_folder", [shell](const Args&) { return pick_folder(shell); });
}

}  // namespace kestrova::library
