#pragma once
// The application as run() wires it (real user interface, real commands) in its real main window,
// started once per test process over a scratch home folder: the set-up that the window tests of
// the home screen, the recordings and the deck frames share.
#include <webkit2/webkit2.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "harness.hpp"
#include "lib.hpp"

namespace kestrova::shell::testing {

// Page helpers for the tests' scripts: find a visible element by its text, title or slot.
inline constexpr const char* kPageHelpers = R"js(
const visible = (e) => e.offsetParent !== null || e.getClientRects().length > 0;
const byText = (text, selector = 'button, a, [role=button]') =>
  [...document.querySelectorAll(selector)].find((e) => visible(e) && e.textContent.trim().includes(text));
const byTitle = (title) =>
  [...document.querySelectorAll('[title]')].find((e) => visible(e) && e.getAttribute('title') === title);
const bySlot = (slot) => [...document.querySelectorAll(`[data-slot="${slot}"]`)].find(visible);
)js";

struct AppStart {
  std::string name;            // names the scratch home folder
  bool guide_seen = false;     // onboarding.done is there: the home screen opens without the guide
  bool from_checkout = false;  // the checkout as working directory, as `make run` has it
  std::function<void(WebKitWebView*)> before_load;  // the main view's settings and scripts
};

class AppWindow {
 public:
  // Builds the application and waits for its main page. Use it in SetUpTestSuite (ASSERTs).
  static void start(const AppStart& how);
  // Removes the scratch home folder; the application lives on until the process ends.
  static void remove_home();

  static const std::filesystem::path& home() { return *home_; }
  static WiredApplication& app() { return *wired_; }
  static WebKitWebView* view(const std::string& label = "main") {
    return wired_->app.shell().web_view(label);
  }

  // Runs the script (with the page helpers) until it answers `expected` (JSON text); the last
  // answer.
  static std::string wait_for(WebKitWebView* view, const std::string& body,
                              const std::string& expected,
                              std::chrono::milliseconds timeout = kStateTimeout);
  // The script's answer (with the page helpers), once.
  static std::string eval(WebKitWebView* view, const std::string& body);
  // Clicks the element the `finder` expression finds in the main window once it is there and not
  // disabled; false when it never is.
  static bool click(const std::string& finder);

  // Gives the focus to the editable element that the `finder` expression finds in the main window,
  // puts the caret at its end and types the text there key by key, as the keyboard would; false
  // when the element never takes the focus.
  static bool type_at_end(const std::string& finder, const std::string& text);

  // In the main window's slides view: types the deck file's path into the address box and presses
  // Enter, as a user would, then waits for the presenter view.
  static void open_from_address_box(const std::filesystem::path& deck);
  // Presses Right in the main window's presenter view and waits until the session is on `slide`.
  static void press_right_to(int slide);

  // Saves the window into the artifacts folder once it is painted.
  static void screenshot(const std::string& label, const std::string& name);

 private:
  static inline std::filesystem::path* home_ = nullptr;
  static inline util::Runtime* runtime_ = nullptr;
  static inline WiredApplication* wired_ = nullptr;
};

}  // namespace kestrova::shell::testing
