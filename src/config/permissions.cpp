#include "config/permissions.hpp"

#include <algorithm>
#include <array>

namespace kestrova::config {

namespace {

constexpr std::array<std::string_view, 19> kMainWindowCommands = {
    // The shell's core: listening to and emitting events, the application queries.
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:event|emit",
    "plugin:event|emit_to",
    "plugin:app|version",
    "plugin:app|name",
    // Dialogs.
    "plugin:dialog|ask",
    "plugin:dialog|confirm",
    "plugin:dialog|message",
    "plugin:dialog|open",
    "plugin:dialog|save",
    // Opener: addresses within the scope below, and revealing an item in its folder.
    "plugin:opener|open_url",
    "plugin:opener|reveal_item_in_dir",
    // Process.
    "plugin:process|exit",
    "plugin:process|restart",
    // Updater.
    "plugin:updater|check",
    "plugin:updater|download",
    "plugin:updater|install",
    "plugin:updater|download_and_install",
};

// Glob patterns with one trailing "*": a prefix, compared exactly (schemes in their lower-case
// form, as the pages write them).
constexpr std::array<std::string_view, 4> kOpenerScope = {"mailto:", "tel:", "http://", "https://"};

}  // namespace

std::span<const std::string_view> main_window_plugin_commands() {
  return kMainWindowCommands;
}

bool main_window_allows(std::string_view command) {
  return std::find(kMainWindowCommands.begin(), kMainWindowCommands.end(), command) !=
         kMainWindowCommands.end();
}

std::string not_allowed_text(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

bool opener_scope_allows(std::string_view url) {
  return std::any_of(kOpenerScope.begin(), kOpenerScope.end(),
                     [&](std::string_view prefix) { return url.starts_with(prefix); });
}

}  // namespace kestrova::config
