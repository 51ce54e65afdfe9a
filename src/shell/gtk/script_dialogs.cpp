/*
 * Connects one of two script-dialog handlers to a web view. show_script_dialogs turns alert and
 * confirm into message dialogs modal to the given window, and it keeps a reference to the WebKit
 * dialog until the user answers. answer_script_dialogs handles every dialog at once without
 * showing it.
 */
#include "shell/gtk/script_dialogs.hpp"

#include "config/settings.hpp"
#include "shell/gtk/message_dialogs.hpp"

namespace kestrova::shell::gtk {

namespace {

gboolean on_script_dialog_shown(WebKitWebView*, WebKitScriptDialog* dialog, gpointer window) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  // Returning FALSE leaves prompt and before-unload dialogs to WebKit's own handling.
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  const bool question = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
  MessageDialogLook look{
      .type = question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
      .buttons = question ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK,
      .title = std::string(config::product_name),
  };
  if (const char* message = webkit_script_dialog_get_message(dialog)) look.message = message;
  if (question) look.default_response = GTK_RESPONSE_CANCEL;
  // Kept until the user answers; closing it lets the page's script go on.
  webkit_script_dialog_ref(dialog);
  show_message_dialog(GTK_WINDOW(window), look, [dialog, question](int response) {
    // The answer is set before close, since closing resumes the page's script with it.
    if (question) webkit_script_dialog_confirm_set_confirmed(dialog, response == GTK_RESPONSE_OK);
    webkit_script_dialog_close(dialog);
    webkit_script_dialog_unref(dialog);
  });
  return TRUE;
}

gboolean on_script_dialog_answered(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  // Only before-unload gets an explicit yes; every other type is returned without an answer.
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
    webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
  // Handled, and not kept: the page's script goes on with the answers given here.
  return TRUE;
}

}  // namespace

void show_script_dialogs(WebKitWebView* view, GtkWindow* window) {
  g_signal_connect(view, "script-dialog", G_CALLBACK(&on_script_dialog_shown), window);
}

void answer_script_dialogs(WebKitWebView* view) {
  g_signal_connect(view, "script-dialog", G_CALLBACK(&on_script_dialog_answered), nullptr);
}

}  // namespace kestrova::shell::gtk
