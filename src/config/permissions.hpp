#pragma once
// What the pages of the window "main" may call among the shell's plugin commands, resolved when the
// program is built. The application's own commands are outside this list: every page of the main
// window may call them.
#include <span>
#include <string>
#include <string_view>

namespace kestrova::config {

// Every plugin command ("plugin:NAME|COMMAND") the main window's pages may call: the default sets
// of the shell's core (events, application queries), the dialog, opener, process and updater
// plugins.
std::span<const std::string_view> main_window_plugin_commands();

bool main_window_allows(std::string_view command);

// "Command X not allowed by ACL"
std::string not_allowed_text(std::string_view command);

// The opener's address scope: "mailto:*", "tel:*", "http://*", "https://*".
bool opener_scope_allows(std::string_view url);

}  // namespace kestrova::config
