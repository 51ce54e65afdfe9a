#include "shell/gtk/script_dialogs.hpp"

namespace kestrova::shell::gtk {

namespace {

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
    webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
  // Handled, and not kept: the page's script goes on with the answers given here.
  return TRUE;
}

}  // namespace

void answer_script_dialogs(WebKitWebView* view) {
  g_signal_connect(view, "script-dialog", G_CALLBACK(&on_script_dialog), nullptr);
}

}  // namespace kestrova::shell::gtk
