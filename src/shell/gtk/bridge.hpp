#pragma once
// The IPC bridge of the main window: the page half of the bridge script in the main world, the
// isolated half and the plugins' scripts in the script world "kestrova-bridge", all in the top
// frame of the application's own pages only, and the native message handler in that world. A
// call is carried to the command router only when it comes from the main window's top-level page
// at the application's origin; its answer goes back through the main thread.
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <vector>

#include "shell/command_router.hpp"
#include "shell/event_listeners.hpp"

namespace kestrova::shell::gtk {

inline constexpr const char* kBridgeWorld = "kestrova-bridge";
inline constexpr const char* kBridgeHandler = "kestrova";

class Bridge {
 public:
  // Installs the bridge into `manager` (the main window's own) for `view`. `world_scripts` run
  // after the isolated half, in its world. `listeners` (may be null) are the page's listeners of
  // the event plugin: they get every delivered event too, and are dropped with each new page.
  // Main thread only; must outlive neither.
  Bridge(WebKitUserContentManager* manager, WebKitWebView* view, const CommandRouter& router,
         const std::vector<std::string>& world_scripts, EventListeners* listeners = nullptr);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Adds a script to the bridge's world of the main window's pages (from the next page on).
  void add_world_script(std::string_view source);

  // Delivers an application event to the page's listeners (main thread). A page that is not the
  // application's own gets nothing.
  void deliver(std::string_view event, std::string_view payload_json);

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer self);
  void handle(JSCValue* value, WebKitScriptMessageReply* reply);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

  WebKitUserContentManager* manager_;
  WebKitWebView* view_;
  const CommandRouter& router_;
  EventListeners* listeners_;
  gulong handler_id_ = 0;
  gulong load_id_ = 0;
};

}  // namespace kestrova::shell::gtk
