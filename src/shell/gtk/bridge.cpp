#include "shell/gtk/bridge.hpp"

#include <boost/json/array.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/string.hpp>

#include "shell/gtk/gobject.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/navigation_policy.hpp"
#include "shell/gtk/page_scripts.hpp"

namespace kestrova::shell::gtk {

namespace json = boost::json;

namespace {

// Only the application's own pages get the bridge's scripts. The pattern has no port, so a
// development server's origin is matched by its host; the handler checks the full origin.
std::string page_pattern() {
  const std::string_view origin = app_origin();
  const auto scheme_end = origin.find("://");
  std::string host(origin.substr(scheme_end + 3));
  host = host.substr(0, host.find(':'));
  return std::string(origin.substr(0, scheme_end)) + "://" + host + "/*";
}

WebKitUserScript* top_frame_script(std::string_view source, const char* world) {
  const std::string pattern = page_pattern();
  const char* allow[] = {pattern.c_str(), nullptr};
  const std::string text(source);
  if (world == nullptr) {
    return webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  }
  return webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, allow,
                                          nullptr);
}

void add_script(WebKitUserContentManager* manager, std::string_view source, const char* world) {
  WebKitUserScript* script = top_frame_script(source, world);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

// Sends the reply text back to the waiting page; main thread.
void send_reply(JSCContext* context, WebKitScriptMessageReply* reply, const std::string& text) {
  GObjectPtr<JSCValue> value(jsc_value_new_string(context, text.c_str()));
  webkit_script_message_reply_return_value(reply, value.get());
}

}  // namespace

Bridge::Bridge(WebKitUserContentManager* manager, WebKitWebView* view, const CommandRouter& router,
               const std::vector<std::string>& world_scripts, EventListeners* listeners)
    : manager_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager))),
      view_(view),
      router_(router),
      listeners_(listeners) {
  load_id_ = g_signal_connect(view_, "load-changed", G_CALLBACK(&Bridge::on_load_changed), this);
  handler_id_ = g_signal_connect(manager_, "script-message-with-reply-received::kestrova",
                                 G_CALLBACK(&Bridge::on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager_, kBridgeHandler,
                                                                         kBridgeWorld);
  add_script(manager_, scripts::bridge_page, nullptr);
  std::string world_source(scripts::bridge_world);
  for (const std::string& script : world_scripts) world_source += "\n" + script;
  add_script(manager_, world_source, kBridgeWorld);
}

Bridge::~Bridge() {
  webkit_user_content_manager_unregister_script_message_handler_in_world(manager_, kBridgeHandler,
                                                                         kBridgeWorld);
  g_signal_handler_disconnect(manager_, handler_id_);
  g_signal_handler_disconnect(view_, load_id_);
  g_object_unref(manager_);
}

void Bridge::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // The handler numbers were the old page's; a new page numbers its own from scratch.
  auto* bridge = static_cast<Bridge*>(self);
  if (event == WEBKIT_LOAD_COMMITTED && bridge->listeners_) bridge->listeners_->clear();
}

void Bridge::add_world_script(std::string_view source) {
  add_script(manager_, source, kBridgeWorld);
}

gboolean Bridge::on_message(WebKitUserContentManager*, JSCValue* value,
                            WebKitScriptMessageReply* reply, gpointer self) {
  static_cast<Bridge*>(self)->handle(value, reply);
  return TRUE;
}

void Bridge::handle(JSCValue* value, WebKitScriptMessageReply* reply) {
  GObjectPtr<JSCContext> context(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))));
  // The page now shown in the main window, and the page the call says it comes from, must both
  // be the application's own: nothing else ever reaches a command.
  const char* shown = webkit_web_view_get_uri(view_);
  if (!jsc_value_is_string(value) || shown == nullptr || !main_window_may_show(shown)) {
    send_reply(context.get(), reply,
               bridge_reply_text(ipc::to_answer(
                   ipc::Outcome(fail("Commands are accepted only from the application's pages")))));
    return;
  }
  GString_ text(jsc_value_to_string(value));
  auto call = parse_bridge_call(text.get());
  if (!call || !main_window_may_show(call->page)) {
    const std::string reason =
        call ? "Commands are accepted only from the application's pages" : call.error().text;
    send_reply(context.get(), reply, bridge_reply_text(ipc::to_answer(ipc::Outcome(fail(reason)))));
    return;
  }
  // A listener belongs to the page now shown. A message and the load of the page after it come
  // in order from the one web process of the application's pages (one origin).
  if (call->name == kListenCommand && listeners_)
    call->args[kPageLoadArgument] = listeners_->page_load();
  // The answer may come from any thread; the reply is sent, and released, on the main thread.
  // The dispatcher answers every call exactly once.
  struct Pending {
    GObjectPtr<JSCContext> context;
    WebKitScriptMessageReply* reply;
  };
  auto* pending = new Pending{std::move(context), webkit_script_message_reply_ref(reply)};
  router_.route(call->name, std::move(call->args), [pending](ipc::Answer answer) {
    run_on_main([pending, text = bridge_reply_text(answer)] {
      send_reply(pending->context.get(), pending->reply, text);
      webkit_script_message_reply_unref(pending->reply);
      delete pending;
    });
  });
}

void Bridge::deliver(std::string_view event, std::string_view payload_json) {
  const char* shown = webkit_web_view_get_uri(view_);
  if (shown == nullptr || !main_window_may_show(shown)) return;
  // The event plugin's listeners as [handler, event id] pairs.
  json::array handlers;
  if (listeners_) {
    for (const EventListeners::Listener& l : listeners_->of(event))
      handlers.push_back(json::array{l.handler, l.id});
  }
  const std::string script = "globalThis.__kestrovaBridgeDeliver && __kestrovaBridgeDeliver(" +
                             json::serialize(json::string(event)) + "," +
                             json::serialize(json::string(payload_json)) + "," +
                             json::serialize(handlers) + ")";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      kBridgeWorld, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace kestrova::shell::gtk
