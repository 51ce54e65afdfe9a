#pragma once
// A GtkMessageDialog modal to a window, shown without a nested main loop: the caller hears the
// answer from a callback, so the window keeps drawing meanwhile.
#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

namespace kestrova::shell::gtk {

struct MessageDialogLook {
  GtkMessageType type = GTK_MESSAGE_INFO;
  GtkButtonsType buttons = GTK_BUTTONS_OK;
  std::string title;  // empty: GTK's own
  std::string message;
  // The response of the button that Enter presses; none: GTK's choice.
  std::optional<int> default_response;
};

// Main thread. Shows the dialog modal to `parent` (null: to no window) and calls `answered` once
// with the response the user chose, or GTK_RESPONSE_DELETE_EVENT when it was closed or destroyed
// with its parent.
void show_message_dialog(GtkWindow* parent, const MessageDialogLook& look,
                         std::function<void(int)> answered);

}  // namespace kestrova::shell::gtk
