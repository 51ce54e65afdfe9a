#pragma once
// One application per test process, over the test pages and a tiny command table, with its real
// main window; helpers to run the GTK main loop until something happened and to run script in a
// page.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/json/object.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/dispatcher.hpp"
#include "shell/gtk/application.hpp"
#include "util/runtime.hpp"

namespace kestrova::shell::testing {

using namespace std::chrono_literals;

// How long a test waits for a state that normally comes within a second or two: long enough for a
// loaded one-core machine, where WebKit's processes and the test share the core.
inline constexpr std::chrono::milliseconds kStateTimeout = 60s;

// Runs the main loop until `done()` holds or the time is up; false on timeout. Other threads that
// change what `done` reads call wake_main_loop().
bool run_until(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = kStateTimeout);
void wake_main_loop();
// Lets the main loop handle whatever arrives for a while (input events of a simulated drag).
void pump(std::chrono::milliseconds duration);

// Runs `body` as the body of an async function in the page's main world and waits for it.
struct Script {
  bool ok = false;   // false: the script threw or could not run
  std::string json;  // the returned value as JSON ("null" for undefined)
  std::string error;
};
Script run_script(WebKitWebView* view, const std::string& body);
// Starts the statements in the page's main world, in a block of their own, without waiting for
// them: for a script that the page's own dialog holds until the test answers it.
void start_script(WebKitWebView* view, const std::string& statements);
// The script's answer as JSON, or "error: " and its error.
std::string script_answer(WebKitWebView* view, const std::string& body);
// Runs the script until it answers `expected` (JSON text) or the time is up; its last answer.
std::string wait_for_answer(WebKitWebView* view, const std::string& body,
                            const std::string& expected,
                            std::chrono::milliseconds timeout = kStateTimeout);

// Waits until the view's load of `uri` finishes (true) or fails (false). Call it in the same
// main-loop turn that started the load, so that no signal is missed.
bool wait_loaded(WebKitWebView* view, const std::string& uri);

// Saves what the window's web view shows to `target` (PNG) once it is painted: more than one
// colour, and alike in two captures in a row (or drawn four times over, for a page that keeps
// changing). When that does not happen in time the last capture is saved all the same and the
// error says so.
Result<> save_painted_window(GtkWindow* window, const std::string& target,
                             std::chrono::milliseconds timeout = kStateTimeout);

// The visible toplevel window of the type (GTK_TYPE_MESSAGE_DIALOG, ...) with this title, or null.
// The desktop's dialogs are found this way, from the test's own main loop.
GtkWindow* visible_window(GType type, const std::string& title);
// Sends a press and release of the key to the window, as the keyboard would: GTK hands it to
// the window's focus widget.
void press_key(GtkWindow* window, guint keyval);
// Saves the whole screen (every window on the display) to `target` (PNG).
Result<> save_screen(const std::string& target);

// The fixture deck `name` (a path under the fixtures' decks folder) with `tail` added at the end
// of its body.
std::string fixture_deck_with(std::string_view name, std::string_view tail);

// Runs the command table's async entry for `name` with the arguments, as the bridge does.
boost::asio::awaitable<ipc::Outcome> run_command(const ipc::CommandTable::Entry* entry,
                                                 std::string name, boost::json::object args);

// Stands in for the desktop: records the addresses the opener was asked to open.
class RecordingShell final : public Shell {
 public:
  boost::asio::awaitable<Result<>> create_window(WindowSpec) override { co_return Result<>(); }
  boost::asio::awaitable<bool> has_window(std::string) override { co_return false; }
  boost::asio::awaitable<void> request_close(std::string) override { co_return; }
  boost::asio::awaitable<bool> wait_destroyed(std::string, std::chrono::milliseconds) override {
    co_return true;
  }
  void emit(std::string, boost::json::value) override {}
  boost::asio::awaitable<std::optional<std::string>> open_file_dialog(DialogSpec) override {
    co_return std::nullopt;
  }
  boost::asio::awaitable<std::optional<std::string>> pick_folder_dialog(DialogSpec) override {
    co_return std::nullopt;
  }
  boost::asio::awaitable<std::optional<std::string>> save_file_dialog(DialogSpec) override {
    co_return std::nullopt;
  }
  Result<> open_url(std::string_view url) override;
  Result<> reveal_in_folder(std::string_view) override { return {}; }
  void restart() override {}

  std::vector<std::string> opened() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
};

class Harness {
 public:
  // Builds the application and waits for its main page with the bridge; fails the test (and
  // returns null) when that does not happen.
  static Harness* get();
  // Whether get() has built it already (in this process).
  static bool exists();

  gtk::Application& app() { return *app_; }
  gtk::GtkShell& shell() { return app_->shell(); }
  WebKitWebView* main_view() { return shell().web_view("main"); }
  util::Runtime& runtime() { return runtime_; }
  RecordingShell& desktop() { return desktop_; }
  int secret_calls() const { return secret_calls_.load(); }
  int dropped_calls() const { return dropped_calls_.load(); }
  // While held, the command "hold" keeps the command thread waiting: the calls behind it wait too.
  void hold_commands();
  void release_commands();

  // Runs a coroutine on the runtime and the main loop until it has finished.
  template <class T>
  T await(boost::asio::awaitable<T> task);
  // Runs the table's async command `name` with the arguments (a JSON object's text) until it has
  // answered; fails the test when the table has no such command.
  ipc::Outcome call(const ipc::CommandTable& table, const std::string& name,
                    const std::string& args_json = "{}");

 private:
  Harness();
  ipc::CommandTable table();

  util::Runtime runtime_{2, 2};
  RecordingShell desktop_;
  std::atomic<int> secret_calls_{0};
  std::atomic<int> dropped_calls_{0};
  std::mutex hold_mutex_;
  std::condition_variable hold_changed_;
  bool holding_ = false;
  std::unique_ptr<ipc::Dispatcher> dispatcher_;
  std::unique_ptr<gtk::Application> app_;
};

template <class T>
T Harness::await(boost::asio::awaitable<T> task) {
  std::optional<T> result;
  std::atomic<bool> done{false};
  boost::asio::co_spawn(runtime_.runtime(), std::move(task), [&](std::exception_ptr, T value) {
    result = std::move(value);
    done = true;
    wake_main_loop();
  });
  if (!run_until([&] { return done.load(); }))
    ADD_FAILURE() << "timed out waiting for a coroutine on the runtime to finish";
  return result ? std::move(*result) : T{};
}

}  // namespace kestrova::shell::testing
