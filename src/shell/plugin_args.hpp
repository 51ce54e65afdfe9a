#pragma once
// The arguments of the dialog, event and process plugin commands, decoded from the call without
// GTK: the page's shapes, checked, with the dispatcher's rejection texts for a key of the wrong
// type.
#include <cstdint>
#include <optional>
#include <string>

#include "ipc/args.hpp"
#include "shell/shell.hpp"
#include "util/result.hpp"

namespace kestrova::shell {

enum class MessageKind { info, warning, error };

// `plugin:dialog|ask`, `confirm` and `message`: {message, title?, kind?} with kind "info" (the
// default), "warning" or "error".
struct MessageDialogSpec {
  std::string message;
  std::string title;
  MessageKind kind = MessageKind::info;
};
Result<MessageDialogSpec> message_dialog_args(const ipc::Args& args);

// `plugin:dialog|open` and `save`: {options?: {title?, defaultPath?, filters?: [{name,
// extensions}], multiple?, directory?}}; `multiple` and `directory` only for open.
struct FileDialogOptions {
  DialogSpec spec;
  bool multiple = false;
  bool directory = false;
};
Result<FileDialogOptions> file_dialog_args(const ipc::Args& args);

// `plugin:process|exit`: {code?}, a 32-bit integer, 0 when absent.
Result<int> exit_code_arg(const ipc::Args& args);

// `plugin:event|*`: the `event` name, non-empty, of letters, digits and "-", "/", ":", "_".
Result<std::string> event_name_arg(const ipc::Args& args);

}  // namespace kestrova::shell
