// The message dialog shared by the pages' own dialogs and the dialog plugin, and the plugin's ask,
// confirm and message over it, modal to the main window; the asking coroutine resumes when the user
// answers.
#include "shell/gtk/message_dialogs.hpp"

#include "config/settings.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/main_thread.hpp"

namespace kestrova::shell::gtk {

namespace asio = boost::asio;

namespace {

using Answered = std::function<void(int)>;

GtkMessageType message_type(MessageKind kind) {
  switch (kind) {
    case MessageKind::warning:
      return GTK_MESSAGE_WARNING;
    case MessageKind::error:
      return GTK_MESSAGE_ERROR;
    case MessageKind::info:
      break;
  }
  return GTK_MESSAGE_INFO;
}

void on_message_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* answered = static_cast<Answered*>(data);
  g_signal_handlers_disconnect_by_data(dialog, data);
  (*answered)(response);
  delete answered;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Destroyed with its parent before the user answered: the closing counts as the answer.
void on_dialog_destroyed(GtkWidget* dialog, gpointer data) {
  auto* answered = static_cast<Answered*>(data);
  g_signal_handlers_disconnect_by_data(dialog, data);
  (*answered)(GTK_RESPONSE_DELETE_EVENT);
  delete answered;
}

}  // namespace

void show_message_dialog(GtkWindow* parent, const MessageDialogLook& look, Answered answered) {
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      look.type, look.buttons, "%s", look.message.c_str());
  if (!look.title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), look.title.c_str());
  // The dialog focuses its default button when it is shown.
  if (look.default_response)
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), *look.default_response);
  auto* pending = new Answered(std::move(answered));
  g_signal_connect(dialog, "response", G_CALLBACK(&on_message_response), pending);
  g_signal_connect(dialog, "destroy", G_CALLBACK(&on_dialog_destroyed), pending);
  gtk_widget_show(dialog);
}

asio::awaitable<int> GtkShell::message_dialog(MessageDialogSpec spec, GtkButtonsType buttons) {
  return on_main_async<int>([this, spec = std::move(spec), buttons](Done<int> done) {
    show_message_dialog(window(config::main_window.label),
                        {.type = message_type(spec.kind),
                         .buttons = buttons,
                         .title = spec.title,
                         .message = spec.message},
                        std::move(done));
  });
}

}  // namespace kestrova::shell::gtk
