// Ending the program: the main page stores what it holds, then the main window closes, and with it
// the other windows, the web processes and the program (on_destroy).
#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/page_flush.hpp"
#include "shell/program_end.hpp"

namespace kestrova::shell::gtk {

gboolean GtkShell::on_main_delete(GtkWidget*, GdkEvent*, gpointer shell) {
  static_cast<GtkShell*>(shell)->end_program();
  return TRUE;  // the window closes once the page has stored what it holds
}

void GtkShell::end_program() {
  if (ending_) return;
  ending_ = true;
  WebKitWebView* main = main_web_view();
  if (main == nullptr) {
    if (program_closed_) program_closed_();
    return;
  }
  flush_page(main, kPageFlushBound, [this] {
    // Looked up again: the window may have gone meanwhile.
    WebKitWebView* view = main_web_view();
    GtkWidget* window = view ? gtk_widget_get_toplevel(GTK_WIDGET(view)) : nullptr;
    if (window != nullptr && gtk_widget_is_toplevel(window))
      gtk_widget_destroy(window);
    else if (program_closed_)
      program_closed_();
  });
}

}  // namespace kestrova::shell::gtk
