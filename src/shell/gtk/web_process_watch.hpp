#pragma once
// Keeps a window's page alive across the end of its web process. When the process ends without
// the program asking (a crash, a kill, the memory limit), the page is loaded again at once, until
// it keeps ending (shell/page_ends.hpp); when the page stops answering for longer than a limit,
// that is reported. WebKit tells the page stopped answering only when it is waiting for the
// page's answer, to input above all. A process the program ends itself is left ended.
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "shell/page_ends.hpp"

namespace kestrova::shell::gtk {

class WebProcessWatch {
 public:
  struct Handlers {
    // Load the page again where it was: `shown` is the address of the page it showed last (the
    // view's own address is empty once its process has ended).
    std::function<void(const std::string& shown)> reload;
    std::function<void()> give_up;  // the page kept ending: show what stands for it
    // The page has not answered for the limit; its process still runs.
    std::function<void()> unresponsive;
  };

  // Main thread. Without `unresponsive_after`, whether the page answers is not watched.
  WebProcessWatch(WebKitWebView* view, Handlers handlers,
                  std::optional<std::chrono::milliseconds> unresponsive_after);
  ~WebProcessWatch();
  WebProcessWatch(const WebProcessWatch&) = delete;
  WebProcessWatch& operator=(const WebProcessWatch&) = delete;

 private:
  static void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                            gpointer self);
  static void on_responsive_changed(GObject* view, GParamSpec*, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_reload(gpointer self);
  static gboolean on_unresponsive_for_long(gpointer self);
  void stop_waiting();

  WebKitWebView* view_;
  Handlers handlers_;
  std::optional<std::chrono::milliseconds> unresponsive_after_;
  PageEnds ends_;
  std::string shown_;  // the address of the last page shown (committed, not merely asked for)
  gulong terminated_id_ = 0;
  gulong load_id_ = 0;
  gulong responsive_id_ = 0;
  guint reload_source_ = 0;
  guint unresponsive_source_ = 0;
};

}  // namespace kestrova::shell::gtk
