// The rules that keep each window on its own pages and say when the program ends, without a
// window.
#include <gtest/gtest.h>

#include "shell/held_page.hpp"
#include "shell/navigation_policy.hpp"
#include "shell/program_end.hpp"

namespace kestrova::shell {
namespace {

TEST(NavigationPolicy, TheApplicationsPagesBelongToTheTopFrameAlone) {
  const struct {
    const char* uri;
    bool frame;  // a frame inside the main window's page may show it
  } cases[] = {
      {"kestrova://localhost/", false},
      {"kestrova://localhost/present?file=%2Fa.html", false},
      {"kestrova://localhost", false},
      {"KESTROVA://localhost/", false},
      {"kestrova://other/", false},
      {"kestrova:", false},
      {"http://localhost:9527/?preview=true&slide=0", true},
      {"http://127.0.0.1:9527/slide/3", true},
      {"https://www.youtube.com/embed/x", true},
      {"about:blank", true},
      {"about:srcdoc", true},
      {"data:text/html,hi", true},
      {"blob:http://localhost:9527/3f2a", true},
      {"file:///etc/passwd", false},
      {"kestrovax://localhost/", false},
      {"ftp://example.com/", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(main_window_frame_may_show(c.uri), c.frame) << c.uri;
    // The top frame shows exactly the pages that no other frame may.
    if (main_window_may_show(c.uri)) {
      EXPECT_FALSE(main_window_frame_may_show(c.uri)) << c.uri;
    }
  }
}

TEST(HeldPage, AddressesWithoutAResponseAreRefusedAtTheirStart) {
  const struct {
    const char* uri;
    bool refused;
  } cases[] = {
      {"about:blank", true},
      {"ABOUT:BLANK", true},
      {"about:blank#x", true},
      {"about:", true},
      {"about:srcdocx", true},
      {"javascript:'<h1>gone</h1>'", true},
      {"JavaScript:void(0)", true},
      {"about:srcdoc", false},
      {"about:srcdoc#top", false},
      // These get a response, where the top frame's load is refused.
      {"data:text/html,gone", false},
      {"http://localhost:9527/audience", false},
      {"http://127.0.0.1:9/", false},
      {"blob:http://localhost:9527/3f2a", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(held_window_refuses_at_start(c.uri), c.refused) << c.uri;
}

TEST(ProgramEnd, ClosingTheMainWindowEndsTheProgram) {
  const struct {
    bool main;
    std::size_t left;
    bool ends;
  } cases[] = {
      {true, 1, true},  // the audience window is still open: it closes with the program
      {true, 0, true},
      {false, 1, false},  // the audience window closed; the main window goes on
      {false, 0, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(closing_ends_program(c.main, c.left), c.ends) << c.main << " " << c.left;
}

}  // namespace
}  // namespace kestrova::shell
