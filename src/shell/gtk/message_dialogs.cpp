// The dialog plugin's message dialogs (ask, confirm, message): a GtkMessageDialog modal to the main
// window, shown without a nested main loop so that the window keeps drawing and the asking
// coroutine resumes when the user answers.
#include "config/settings.hpp"
#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/main_thread.hpp"

namespace kestrova::shell::gtk {

namespace asio = boost::asio;

namespace {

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
  auto* done = static_cast<Done<int>*>(data);
  g_signal_handlers_disconnect_by_data(dialog, data);
  (*done)(response);
  delete done;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Destroyed with its parent before the user answered: the closing counts as the answer.
void on_dialog_destroyed(GtkWidget* dialog, gpointer data) {
  auto* done = static_cast<Done<int>*>(data);
  g_signal_handlers_disconnect_by_data(dialog, data);
  (*done)(GTK_RESPONSE_DELETE_EVENT);
  delete done;
}

}  // namespace

asio::awaitable<int> GtkShell::message_dialog(MessageDialogSpec spec, GtkButtonsType buttons) {
  return on_main_async<int>([this, spec = std::move(spec), buttons](Done<int> done) {
    GtkWindow* parent = window(config::main_window.label);
    GtkWidget* dialog = gtk_message_dialog_new(
        parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        message_type(spec.kind), buttons, "%s", spec.message.c_str());
    if (!spec.title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), spec.title.c_str());
    auto* pending = new Done<int>(std::move(done));
    g_signal_connect(dialog, "response", G_CALLBACK(&on_message_response), pending);
    g_signal_connect(dialog, "destroy", G_CALLBACK(&on_dialog_destroyed), pending);
    gtk_widget_show(dialog);
  });
}

}  // namespace kestrova::shell::gtk
