// What a window does when its web process ends without the program asking, or when the main
// window's page stops answering.
#include "shell/gtk/gtk_shell.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/top_frame_guard.hpp"
#include "shell/gtk/web_process_watch.hpp"
#include "shell/navigation_policy.hpp"

namespace kestrova::shell::gtk {

std::unique_ptr<WebProcessWatch> GtkShell::watch_main_page(WebKitWebView* view) {
  WebProcessWatch::Handlers handlers;
  // The page comes back at its place in the history, so Back still leads where it did; the page
  // itself finds out what it showed (the presenter view asks the session for its slide).
  handlers.reload = [view](const std::string& shown) {
    if (webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view)))
      webkit_web_view_reload(view);
    else
      webkit_web_view_load_uri(view, shown.empty() ? app_start_page().c_str() : shown.c_str());
  };
  handlers.give_up = [this] { main_page_lost(PageLoss::ended); };
  handlers.unresponsive = [this, view] {
    webkit_web_view_terminate_web_process(view);
    main_page_lost(PageLoss::stopped_responding);
  };
  return std::make_unique<WebProcessWatch>(view, std::move(handlers), kUnansweredLimit);
}

std::unique_ptr<WebProcessWatch> GtkShell::watch_plain_page(WebKitWebView* view,
                                                            GtkWidget* window) {
  WebProcessWatch::Handlers handlers;
  // The window holds its page: the load of the same address again is its own.
  handlers.reload = [view](const std::string& shown) {
    if (!shown.empty()) load_in_held_view(view, shown.c_str());
  };
  handlers.give_up = [window] { gtk_window_close(GTK_WINDOW(window)); };
  return std::make_unique<WebProcessWatch>(view, std::move(handlers), std::nullopt);
}

void GtkShell::on_main_page_lost(std::function<void(PageLoss)> callback) {
  main_page_lost_ = std::move(callback);
}

void GtkShell::main_page_lost(PageLoss loss) {
  if (main_page_lost_)
    main_page_lost_(loss);
  else
    show_home_notice(lost_page_line(loss, std::nullopt));
}

void GtkShell::show_home_notice(std::string line) {
  run_on_main([this, line = std::move(line)] {
    if (WebKitWebView* view = main_web_view())
      webkit_web_view_load_uri(view, home_page_with_notice(line).c_str());
  });
}

}  // namespace kestrova::shell::gtk
