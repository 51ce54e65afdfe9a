#include "shell/gtk/top_frame_guard.hpp"

#include <string_view>

#include "shell/held_page.hpp"

namespace kestrova::shell::gtk {

namespace {

constexpr const char* kShown = "kestrova-first-page-shown";
// The address of a load the application itself started in the held view, until it has ended.
constexpr const char* kLetThrough = "kestrova-load-let-through";

bool first_page_shown(WebKitWebView* view) {
  return g_object_get_data(G_OBJECT(view), kShown) != nullptr;
}

// Whether `uri` is the address of the application's own load in the view.
bool is_let_through(WebKitWebView* view, const char* uri) {
  const auto* allowed = static_cast<const char*>(g_object_get_data(G_OBJECT(view), kLetThrough));
  return allowed != nullptr && uri != nullptr && std::string_view(uri) == allowed;
}

bool let_through(WebKitWebView* view, WebKitPolicyDecision* decision,
                 WebKitPolicyDecisionType type) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return false;
  const char* uri = webkit_uri_response_get_uri(
      webkit_response_policy_decision_get_response(WEBKIT_RESPONSE_POLICY_DECISION(decision)));
  return is_let_through(view, uri);
}

// The application's load is over once its page is shown or it has failed; other loads that end
// meanwhile (one it cancelled) leave it be.
void end_let_through(WebKitWebView* view, const char* uri) {
  if (is_let_through(view, uri)) g_object_set_data(G_OBJECT(view), kLetThrough, nullptr);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  end_let_through(view, uri);
  if (first_page_shown(view)) return;
  if (uri == nullptr || std::string_view(uri) == "about:blank") return;
  g_object_set_data(G_OBJECT(view), kShown, GINT_TO_POINTER(1));
}

// Whether the decision is for a load that the held page refuses.
bool refused(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      return uri != nullptr && held_window_refuses_at_start(uri);
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      return webkit_response_policy_decision_is_main_frame_main_resource(
                 WEBKIT_RESPONSE_POLICY_DECISION(decision)) != FALSE;
    default:
      return false;
  }
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (!first_page_shown(view) || !refused(decision, type) || let_through(view, decision, type))
    return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar* failing_uri, GError*,
                        gpointer) {
  end_let_through(view, failing_uri);
  return first_page_shown(view) ? TRUE : FALSE;
}

}  // namespace

void load_in_held_view(WebKitWebView* view, const char* url) {
  g_object_set_data_full(G_OBJECT(view), kLetThrough, g_strdup(url), g_free);
  webkit_web_view_load_uri(view, url);
}

void hold_first_page(WebKitWebView* view) {
  g_signal_connect(view, "load-changed", G_CALLBACK(&on_load_changed), nullptr);
  g_signal_connect(view, "decide-policy", G_CALLBACK(&on_decide_policy), nullptr);
  g_signal_connect(view, "load-failed", G_CALLBACK(&on_load_failed), nullptr);
}

}  // namespace kestrova::shell::gtk
