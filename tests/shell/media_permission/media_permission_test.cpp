// Only the application's own page in the main window gets the microphone; decks, the audience
// window and every other kind of request are refused.
#include "shell/gtk/media_permission.hpp"

#include <gtest/gtest.h>

#include <string>

#include "shell/navigation_policy.hpp"

namespace kestrova::shell::gtk {
namespace {

// One row of the table: a name printed when the row fails, the window the request comes from, the
// address its page holds, the kind of request, and whether it is expected to be granted.
struct Case {
  const char* name;
  WindowRole window;
  std::string page;
  MediaRequest request;
  bool granted;
};

TEST(MediaPermission, OnlyTheAppPageInTheMainWindowGetsTheMicrophone) {
  const std::string app = app_start_page();
  // The app origin with a route and query after it; the row below expects it granted, so a match
  // on the exact start page alone would fail that row.
  const std::string present = std::string(app_origin()) + "/present?file=%2Fhome%2Fa%2Fdeck.html";
  // Some rows refuse near misses that share text with the app origin, such as another host under
  // the same scheme or the origin with extra characters after it. A plain starts-with test would
  // grant them.
  const Case cases[] = {
      {"app page, microphone", WindowRole::main, app, MediaRequest::microphone, true},
      {"presenter route, microphone", WindowRole::main, present, MediaRequest::microphone, true},
      {"app page, camera", WindowRole::main, app, MediaRequest::camera, false},
      {"app page, screen", WindowRole::main, app, MediaRequest::screen, false},
      {"app page, device names", WindowRole::main, app, MediaRequest::device_info, false},
      {"app page, other permission", WindowRole::main, app, MediaRequest::other, false},
      {"deck page", WindowRole::main, "http://localhost:9527/?preview=true&slide=0",
       MediaRequest::microphone, false},
      {"web page", WindowRole::main, "https://example.com/", MediaRequest::microphone, false},
      {"another host of the scheme", WindowRole::main, "kestrova://localhost.evil/",
       MediaRequest::microphone, false},
      {"scheme origin as a prefix of a longer name", WindowRole::main,
       std::string(app_origin()) + "x/", MediaRequest::microphone, false},
      {"no page yet", WindowRole::main, "", MediaRequest::microphone, false},
      {"about:blank", WindowRole::main, "about:blank", MediaRequest::microphone, false},
      {"audience window", WindowRole::other, "http://localhost:9527/audience",
       MediaRequest::microphone, false},
      {"the app page in another window", WindowRole::other, app, MediaRequest::microphone, false},
  };
  // EXPECT rather than ASSERT lets one run report every wrong row, each under its name.
  for (const Case& c : cases) {
    EXPECT_EQ(grants_media_request(c.window, c.page, c.request), c.granted) << c.name;
  }
}

}  // namespace
}  // namespace kestrova::shell::gtk
