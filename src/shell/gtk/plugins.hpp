#pragma once
// The GTK shell's built-in plugins.
#include "shell/plugin.hpp"
#include "shell/shell.hpp"

namespace kestrova::shell::gtk {

// Built in: `plugin:app|version` (the version text, "0.9.3") and `plugin:app|name`.
Plugin app_plugin();

struct OpenerOptions {
  // Links with target "_blank" (or clicked with Control or Shift) to web, mail and phone
  // addresses open in the desktop's default application.
  bool link_handling = false;
};
// `plugin:opener|open_url` {url}: within the opener's scope, with the desktop's default handler.
// `plugin:opener|reveal_item_in_dir` {path}: shows the item in the desktop's file manager, as
// `reveal_in_folder` does.
Plugin opener_plugin(Shell& shell, OpenerOptions options);

class GtkShell;

// `plugin:process|restart`: replaces the process with a fresh start of the executable.
// `plugin:process|exit` {code?}: ends the process with the code (0 when absent) once the main loop
// has handled what is already queued.
Plugin process_plugin(GtkShell& shell);

// Native dialogs, modal to the main window (dialog_plugin.cpp):
//   `plugin:dialog|ask` {message, title?, kind?}: Yes/No, answers true for Yes;
//   `plugin:dialog|confirm` (same): OK/Cancel, answers true for OK;
//   `plugin:dialog|message` (same): OK, answers null;
//   `plugin:dialog|open` {options?: {title?, defaultPath?, filters?, multiple?, directory?}}: the
//     chosen path (a list of paths with `multiple`), or null when cancelled;
//   `plugin:dialog|save` {options?: {title?, defaultPath?, filters?}}: the path, or null.
// A dialog closed without a button counts as No, Cancel or cancelled.
Plugin dialog_plugin(GtkShell& shell);

// The events of the page (event_plugin.cpp), built in:
//   `plugin:event|listen` {event, handler}: the page's handler number gets every later event of
//     that name; answers the listener's event id (null, and no listener, when the page that asked
//     has been replaced meanwhile);
//   `plugin:event|unlisten` {event, eventId}: null;
//   `plugin:event|emit` {event, payload?}: delivers the event to the main window's page (its
//     bridge listeners and its plugin listeners), null;
//   `plugin:event|emit_to` {target, event, payload?}: the same for the window with the label
//     `target` (a text, or an object with `label`).
Plugin event_plugin(GtkShell& shell);

}  // namespace kestrova::shell::gtk
