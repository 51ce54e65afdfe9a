/*
 * Watches one web view through three signal handlers and two main-loop sources, all released in
 * the destructor. PageEnds counts each process end the program did not ask for and chooses a
 * deferred reload, giving up, or nothing. The reload uses shown_, the last committed address. With
 * a limit set, an unresponsive page starts one timer, and a responsive one stops it.
 */
#include "shell/gtk/web_process_watch.hpp"

#include <utility>

namespace kestrova::shell::gtk {

WebProcessWatch::WebProcessWatch(WebKitWebView* view, Handlers handlers,
                                 std::optional<std::chrono::milliseconds> unresponsive_after)
    : view_(view), handlers_(std::move(handlers)), unresponsive_after_(unresponsive_after) {
  terminated_id_ = g_signal_connect(view_, "web-process-terminated",
                                    G_CALLBACK(&WebProcessWatch::on_terminated), this);
  load_id_ =
      g_signal_connect(view_, "load-changed", G_CALLBACK(&WebProcessWatch::on_load_changed), this);
  if (unresponsive_after_) {
    responsive_id_ = g_signal_connect(view_, "notify::is-web-process-responsive",
                                      G_CALLBACK(&WebProcessWatch::on_responsive_changed), this);
  }
}

WebProcessWatch::~WebProcessWatch() {
  stop_waiting();
  // A pending idle reload holds a raw pointer to this watch, so it is removed here.
  if (reload_source_ != 0) g_source_remove(reload_source_);
  g_signal_handler_disconnect(view_, terminated_id_);
  g_signal_handler_disconnect(view_, load_id_);
  if (responsive_id_ != 0) g_signal_handler_disconnect(view_, responsive_id_);
}

void WebProcessWatch::stop_waiting() {
  if (unresponsive_source_ != 0) g_source_remove(unresponsive_source_);
  unresponsive_source_ = 0;
}

void WebProcessWatch::on_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                    gpointer self) {
  auto* watch = static_cast<WebProcessWatch*>(self);
  // Once the process has ended, the unresponsive timer has nothing left to wait for.
  watch->stop_waiting();
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  switch (watch->ends_.ended(PageEnds::Clock::now())) {
    case AfterPageEnd::reload:
      // From the main loop, once WebKit has finished telling everyone of the end.
      if (watch->reload_source_ == 0)
        watch->reload_source_ = g_idle_add(&WebProcessWatch::on_reload, watch);
      return;
    case AfterPageEnd::give_up:
      if (watch->handlers_.give_up) watch->handlers_.give_up();
      return;
    case AfterPageEnd::leave:
      return;
  }
}

gboolean WebProcessWatch::on_reload(gpointer self) {
  auto* watch = static_cast<WebProcessWatch*>(self);
  watch->reload_source_ = 0;
  if (watch->handlers_.reload) watch->handlers_.reload(watch->shown_);
  return G_SOURCE_REMOVE;
}

void WebProcessWatch::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* watch = static_cast<WebProcessWatch*>(self);
  const char* uri = webkit_web_view_get_uri(watch->view_);
  // The view's address is empty after its process ends, so shown_ keeps the last real address for
  // the reload.
  if (uri != nullptr && *uri != '\0') watch->shown_ = uri;
}

void WebProcessWatch::on_responsive_changed(GObject*, GParamSpec*, gpointer self) {
  auto* watch = static_cast<WebProcessWatch*>(self);
  if (webkit_web_view_get_is_web_process_responsive(watch->view_)) {
    watch->stop_waiting();
    return;
  }
  if (watch->unresponsive_source_ != 0) return;
  watch->unresponsive_source_ =
      g_timeout_add(static_cast<guint>(watch->unresponsive_after_->count()),
                    &WebProcessWatch::on_unresponsive_for_long, watch);
}

gboolean WebProcessWatch::on_unresponsive_for_long(gpointer self) {
  auto* watch = static_cast<WebProcessWatch*>(self);
  watch->unresponsive_source_ = 0;
  // The handler runs only if the page is still not answering when the limit passes.
  if (!webkit_web_view_get_is_web_process_responsive(watch->view_) && watch->handlers_.unresponsive)
    watch->handlers_.unresponsive();
  return G_SOURCE_REMOVE;
}

}  // namespace kestrova::shell::gtk
