#include "shell/gtk/media_requests.hpp"

namespace kestrova::shell::gtk {

namespace {

MediaRequest kind_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media)) return MediaRequest::screen;
    if (webkit_user_media_permission_is_for_video_device(media)) return MediaRequest::camera;
    if (webkit_user_media_permission_is_for_audio_device(media)) return MediaRequest::microphone;
    return MediaRequest::other;
  }
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return MediaRequest::device_info;
  return MediaRequest::other;
}

// The request carries no origin of its own. The view's address is that of its top frame; a
// frame of another origin (a deck) never gets this far, as WebKit's permissions policy keeps
// the microphone to the top frame's origin unless the frame element allows it.
gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                               gpointer role) {
  const char* uri = webkit_web_view_get_uri(view);
  const bool granted = grants_media_request(static_cast<WindowRole>(GPOINTER_TO_INT(role)),
                                            uri != nullptr ? uri : "", kind_of(request));
  if (granted) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

}  // namespace

void answer_media_requests(WebKitWebView* view, WindowRole role) {
  webkit_settings_set_enable_media_stream(webkit_web_view_get_settings(view),
                                          role == WindowRole::main);
  g_signal_connect(view, "permission-request", G_CALLBACK(&on_permission_request),
                   GINT_TO_POINTER(static_cast<int>(role)));
}

}  // namespace kestrova::shell::gtk
