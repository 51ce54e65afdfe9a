#pragma once
// Which of a page's requests for capture devices a window grants. Decks are untrusted pages in
// frames of the main window and in the audience window; only the application's own page records
// narration, and it needs the microphone and nothing else.
#include <string_view>

namespace kestrova::shell::gtk {

// What a page asked for.
enum class MediaRequest {
  microphone,   // audio input alone
  camera,       // any request that includes video input
  screen,       // display capture
  device_info,  // names and identifiers of the devices
  other,        // any other permission (notifications, location, ...)
};

enum class WindowRole { main, other };

// Whether the request is granted: a microphone request in the main window while its top frame
// shows one of the application's own pages; everything else is refused.
bool grants_media_request(WindowRole window, std::string_view page_uri, MediaRequest request);

}  // namespace kestrova::shell::gtk
