/*
 * Starts the real application once per process over a scratch home folder and drives its main web
 * view the way a user would: page scripts with the page helpers put in front, clicks, typed keys,
 * the address box and the presenter's Right key. start must run before any other member, since
 * view, app, home and the rest read the static pointers it sets; remove_home deletes only the
 * folder and leaves the application running. Each wait polls a page script through the harness
 * until it gives the expected JSON text.
 */
#include "app_window.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/json/serialize.hpp>

#include <cstdlib>
#include <fstream>
#include <system_error>
#include <utility>

#include "harness.hpp"
#include "shell/assets/embedded.hpp"
#include "shell/gtk/context.hpp"

namespace kestrova::shell::testing {

namespace fs = std::filesystem;

void AppWindow::start(const AppStart& how) {
  // The process id keeps two test programs of the same name apart; for example, name "stage-deck"
  // in process 4242 gives kestrova-stage-deck-test-4242 in the temporary folder.
  home_ = new fs::path(fs::temp_directory_path() /
                       ("kestrova-" + how.name + "-test-" + std::to_string(getpid())));
  fs::create_directories(*home_);
  if (how.guide_seen) {
    fs::create_directories(*home_ / ".kestrova");
    std::ofstream(*home_ / ".kestrova" / "onboarding.done");
  }
  // HOME is set before the application is built, so that what it reads or writes under the home,
  // the onboarding marker above included, is in the scratch folder.
  setenv("HOME", home_->c_str(), 1);
  if (how.from_checkout) fs::current_path(KESTROVA_SOURCE_DIR);

  // These objects are left allocated, so the application outlives every test; remove_home does not
  // touch them.
  runtime_ = new util::Runtime(2, 2);
  wired_ = new WiredApplication(*runtime_);
  auto context = gtk::build_context(assets::ui_assets(), assets::app_icons());
  // A failed ASSERT here only returns from start, and the later steps rely on the context and the
  // build having succeeded.
  ASSERT_TRUE(context);
  auto built = wired_->app.build(std::move(*context));
  ASSERT_TRUE(built) << (built ? "" : built.error().text);
  ASSERT_TRUE(wired_->app.ready());
  WebKitWebView* main = view();
  // Page console messages go to stdout, so that script errors show in the test log.
  webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(main),
                                                              TRUE);
  if (how.before_load) how.before_load(main);
  // The wait happens only when a load is still under way, because wait_loaded waits for a finish
  // event that a page already loaded would never send.
  if (webkit_web_view_is_loading(main)) wait_loaded(main, "kestrova://localhost/");
}

void AppWindow::remove_home() {
  std::error_code ec;
  // Errors go to ec instead of an exception, as this runs from a static object's destructor in the
  // stage deck suite; before start it does nothing.
  if (home_ != nullptr) fs::remove_all(*home_, ec);
}

std::string AppWindow::wait_for(WebKitWebView* view, const std::string& body,
                                const std::string& expected, std::chrono::milliseconds timeout) {
  // The body is run as the body of an async function after the helpers, so it can use byText,
  // byTitle and bySlot and must return its answer.
  return wait_for_answer(view, std::string(kPageHelpers) + body, expected, timeout);
}

std::string AppWindow::eval(WebKitWebView* view, const std::string& body) {
  return script_answer(view, std::string(kPageHelpers) + body);
}

bool AppWindow::click(const std::string& finder) {
  // The finder is evaluated again on every poll, so an element that appears or becomes enabled
  // later is still found; it is clicked on the first poll that answers true.
  return wait_for(view(),
                  "const e = " + finder +
                      "; if (!e || e.disabled) return false; e.click(); return true;",
                  "true") == "true";
}

bool AppWindow::type_at_end(const std::string& finder, const std::string& text) {
  WebKitWebView* main = view();
  const std::string focus = "const e = " + finder +
                            "; if (!e) return false; e.focus();"
                            "if (e.setSelectionRange) { e.setSelectionRange(e.value.length, "
                            "e.value.length); } else { const s = getSelection(); "
                            "s.selectAllChildren(e); s.collapseToEnd(); }"
                            "return document.activeElement === e;";
  if (wait_for(main, focus, "true") != "true") return false;
  // Focus in the page is not enough: the GTK widget must also hold the keyboard focus for the key
  // events sent to the window to reach the page.
  gtk_widget_grab_focus(GTK_WIDGET(main));
  GtkWindow* window = wired_->app.shell().window("main");
  for (const char c : text) press_key(window, gdk_unicode_to_keyval(static_cast<guint32>(c)));
  return true;
}

void AppWindow::open_from_address_box(const fs::path& deck) {
  WebKitWebView* main = view();
  const std::string box =
      "const box = document.querySelector("
      "  'input[placeholder=\"Paste a URL or file path to open...\"]');"
      "if (!box) return false;";
  // The value is set through the input's own value setter and followed by a bubbling input event,
  // so that listeners on input see it. The URL goes in as a JSON string literal, so a quote in the
  // path cannot break the script.
  ASSERT_EQ(wait_for(main,
                     box +
                         "Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')"
                         "  .set.call(box, " +
                         boost::json::serialize(boost::json::value("file://" + deck.string())) +
                         ");"
                         "box.dispatchEvent(new Event('input', {bubbles: true}));"
                         "return true;",
                     "true"),
            "true");
  // Enter is sent by a separate script, after the input event has been handled.
  ASSERT_EQ(wait_for(main,
                     box + "box.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter',"
                           " bubbles: true})); return true;",
                     "true"),
            "true");
  ASSERT_EQ(wait_for(main, "return location.pathname;", "\"/present\""), "\"/present\"");
}

void AppWindow::press_right_to(int slide) {
  WebKitWebView* main = view();
  ASSERT_EQ(eval(main,
                 "window.dispatchEvent(new KeyboardEvent('keydown', {key: 'ArrowRight',"
                 " bubbles: true})); return true;"),
            "true");
  // The slide is read from the session through the bridge, not from the page; press_right_to(1)
  // from the first slide waits for current_slide 1, which the stage shows as "Slide 2".
  EXPECT_EQ(wait_for(main,
                     "const s = await window.__KESTROVA_BRIDGE__.invoke('get_presentation_state');"
                     "return s.current_slide;",
                     std::to_string(slide)),
            std::to_string(slide));
}

void AppWindow::screenshot(const std::string& label, const std::string& name) {
  GtkWindow* window = wired_->app.shell().window(label);
  ASSERT_NE(window, nullptr);
  fs::create_directories(KESTROVA_ARTIFACTS);
  const auto saved = save_painted_window(window, (fs::path(KESTROVA_ARTIFACTS) / name).string());
  EXPECT_TRUE(saved) << saved.error().text;
}

}  // namespace kestrova::shell::testing
