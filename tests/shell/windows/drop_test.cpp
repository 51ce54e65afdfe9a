// Files dragged from another window onto the main window, with a real X drag (XTest): the page
// hears enter, over and drop with the paths, WebKit never sees the drag, and the page stays.
#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "harness.hpp"

namespace kestrova::shell::testing {
namespace {

constexpr const char* kUris = "file:///home/me/My%20Deck.html\r\nfile:///tmp/b.htm\r\n";

void on_drag_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
  gtk_selection_data_set(data, gdk_atom_intern_static_string("text/uri-list"), 8,
                         reinterpret_cast<const guchar*>(kUris), static_cast<gint>(strlen(kUris)));
}

// The drag moves the display's one pointer, so the test brings its own display when it runs in a
// process of its own (as under ctest, where other tests' windows share the outer display).
class PrivateDisplay {
 public:
  PrivateDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x900x24", "-nolisten",
             "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) setenv("DISPLAY", (":" + number).c_str(), 1);
  }
  ~PrivateDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};

class DropTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Ends with the process, after the application that uses it.
    if (!Harness::exists()) static PrivateDisplay display;
  }

  void SetUp() override {
    harness_ = Harness::get();
    ASSERT_NE(harness_, nullptr);
    display_ = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    int event_base, error_base, major, minor;
    if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor))
      GTEST_SKIP() << "the X server has no XTest";
  }

  // Moves the pointer and lets GTK handle what follows (the drag's messages between the two
  // windows go through this process's own main loop).
  void move(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XSync(display_, False);
    pump(30ms);
  }
  void button(bool press) {
    XTestFakeButtonEvent(display_, 1, press ? True : False, CurrentTime);
    XSync(display_, False);
    pump(100ms);
  }

  Harness* harness_ = nullptr;
  Display* display_ = nullptr;
};

TEST_F(DropTest, DroppedFilesReachThePageAsPaths) {
  WebKitWebView* view = harness_->main_view();
  GtkWindow* main = harness_->shell().window("main");
  ASSERT_NE(main, nullptr);
  gtk_window_move(main, 0, 0);
  Script s = run_script(view, R"js(
    window.__drag = [];
    window.__pageSaw = 0;
    for (const type of ['dragenter', 'dragover', 'drop'])
      document.addEventListener(type, () => { window.__pageSaw++; }, true);
    window.__KESTROVA_BRIDGE__.listen('kestrova://drag-drop', e => {
      window.__drag.push(e.payload);
      if (e.payload.type === 'drop') window.__KESTROVA_BRIDGE__.invoke('dropped');
    });
    return true;)js");
  ASSERT_TRUE(s.ok) << s.error;

  // A window of another kind that offers files, over the main window.
  GtkWidget* source = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(source), 120, 120);
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(source), box);
  GtkTargetEntry target{const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(&on_drag_data_get), nullptr);
  gtk_window_move(GTK_WINDOW(source), 800, 500);
  gtk_widget_show_all(source);
  ASSERT_TRUE(run_until([&] { return gtk_widget_get_mapped(source); }));
  pump(100ms);

  move(860, 560);
  button(true);
  for (int step = 1; step <= 20; ++step) move(860 - step * 28, 560 - step * 13);  // to (300, 300)
  // The drop goes where the window last followed the pointer: wait until the page has seen the
  // drag over (300, 300), nudging the pointer there again while it has not (the drag's files may
  // have arrived after the last move).
  const std::string over_the_end =
      "return window.__drag.some(p => p.type === 'over' && p.position.x === 300 &&"
      " p.position.y === 300);";
  ASSERT_TRUE(run_until([&] {
    if (script_answer(view, over_the_end) == "true") return true;
    move(301, 300);
    move(300, 300);
    return false;
  })) << "timed out waiting for the page to see the drag over (300, 300)";
  button(false);

  // The page answers the drop with a call; its arrival means the drop was delivered.
  EXPECT_TRUE(run_until([&] { return harness_->dropped_calls() > 0; }));
  s = run_script(view, R"js(
    const types = [...new Set(window.__drag.map(p => p.type))];
    const enter = window.__drag.find(p => p.type === 'enter');
    const drop = window.__drag.find(p => p.type === 'drop');
    return {types, enter: enter && enter.paths, drop, pageSaw: window.__pageSaw,
            at: location.protocol};)js");
  ASSERT_TRUE(s.ok) << s.error;
  EXPECT_EQ(
      s.json,
      R"js({"types":["enter","over","drop"],"enter":["/home/me/My Deck.html","/tmp/b.htm"],)js"
      R"js("drop":{"type":"drop","paths":["/home/me/My Deck.html","/tmp/b.htm"],)js"
      R"js("position":{"x":300,"y":300}},"pageSaw":0,"at":"kestrova:"})js");
  gtk_widget_destroy(source);
}

}  // namespace
}  // namespace kestrova::shell::testing
