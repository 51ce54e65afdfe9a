/*
 * Grants a capture request only for the microphone, in the main window, while its page is an
 * application page.
 */
#include "shell/gtk/media_permission.hpp"

#include "shell/navigation_policy.hpp"

namespace kestrova::shell::gtk {

bool grants_media_request(WindowRole window, std::string_view page_uri, MediaRequest request) {
  // Every other combination of role, request kind or page address is refused.
  return window == WindowRole::main && request == MediaRequest::microphone && is_app_page(page_uri);
}

}  // namespace kestrova::shell::gtk
