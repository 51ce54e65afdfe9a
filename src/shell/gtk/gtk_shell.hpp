#pragma once
// The window shell over GTK 3 and WebKitGTK. Windows are kept by label; every GTK and WebKit call
// happens on the main thread, and the awaitables resume on their caller's executor.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/command_router.hpp"
#include "shell/event_listeners.hpp"
#include "shell/gtk/media_permission.hpp"
#include "shell/lost_page.hpp"
#include "shell/plugin_args.hpp"
#include "shell/shell.hpp"

namespace kestrova::shell::gtk {

class Bridge;
class FileDrop;
class WebProcessWatch;

// The main window as the configuration describes it.
struct MainWindowSpec {
  std::string label;
  std::string title;
  int width = 0;  // inner size, logical pixels
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool file_drops = false;
  std::string url;  // the application's first page
};

class GtkShell final : public Shell {
 public:
  GtkShell();
  ~GtkShell() override;
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  // Main thread, once, before any window: the web context shared by every window and the icon
  // every window shows (may be null).
  void attach(WebKitWebContext* context, GdkPixbuf* icon);

  // Main thread: the main window with the IPC bridge. Its pages reach `router`; `world_scripts`
  // run in the bridge's world of its pages.
  Result<> create_main_window(const MainWindowSpec& spec, const CommandRouter& router,
                              const std::vector<std::string>& world_scripts);
  // Main thread: the bridge of the main window, or null.
  Bridge* main_bridge() const;
  WebKitWebView* main_web_view() const;
  // Main thread: the window's web view, or null.
  WebKitWebView* web_view(std::string_view label) const;
  GtkWindow* window(std::string_view label) const;
  // Main thread: called once the main window is gone (the program ends with it), or the last
  // window when there is no main window.
  void on_program_closed(std::function<void()> callback);
  // Main thread: ends the program as closing the main window does. The main page stores what it
  // holds first (program_end.hpp), then the main window closes; a second call while that runs
  // does nothing (program_close.cpp).
  void end_program();
  // Main thread: called when the main window's page is given up, its web process ended
  // (page_loss.cpp). The callback ends what depended on the page, then shows the home screen with
  // show_home_notice; without a callback the home screen comes at once.
  void on_main_page_lost(std::function<void(PageLoss)> callback);
  // The main window shows the home screen with the line. Any thread.
  void show_home_notice(std::string line);

  boost::asio::awaitable<Result<>> create_window(WindowSpec spec) override;
  boost::asio::awaitable<bool> has_window(std::string label) override;
  boost::asio::awaitable<void> request_close(std::string label) override;
  boost::asio::awaitable<bool> wait_destroyed(std::string label,
                                              std::chrono::milliseconds timeout) override;
  boost::asio::awaitable<bool> navigate_window(std::string label, std::string url) override;
  void emit(std::string event, boost::json::value payload) override;
  boost::asio::awaitable<std::optional<std::string>> open_file_dialog(DialogSpec spec) override;
  boost::asio::awaitable<std::optional<std::string>> pick_folder_dialog(DialogSpec spec) override;
  boost::asio::awaitable<std::optional<std::string>> save_file_dialog(DialogSpec spec) override;
  Result<> open_url(std::string_view url) override;
  Result<> reveal_in_folder(std::string_view path) override;  // reveal.cpp
  void restart() override;

  // The message dialogs of the dialog plugin, modal to the main window (message_dialogs.cpp): the
  // GTK response the user chose (GTK_RESPONSE_DELETE_EVENT when the dialog was closed).
  boost::asio::awaitable<int> message_dialog(MessageDialogSpec spec, GtkButtonsType buttons);
  // The open dialog of the dialog plugin: files or a folder, one or several; no value when
  // cancelled. Fails when a chosen path is not UTF-8 text.
  boost::asio::awaitable<Result<std::optional<std::vector<std::string>>>> choose(
      FileDialogOptions options);
  // Ends the process with `code` once the main loop has nothing more urgent to do.
  void exit(int code);
  // Delivers an event to the page of the window with the label, if it has the bridge.
  void emit_to(std::string label, std::string event, boost::json::value payload);
  // The main window page's listeners of `plugin:event|listen`.
  EventListeners& page_listeners() { return page_listeners_; }

 private:
  struct Window;
  Window& add_window(std::string label, WebKitUserContentManager* manager, WindowRole role);
  static void on_destroy(GtkWidget* widget, gpointer data);
  // The main window's close button (or the desktop's close): end_program().
  static gboolean on_main_delete(GtkWidget* widget, GdkEvent* event, gpointer shell);
  // page_loss.cpp: what a window does when its web process ends or its page stops answering.
  std::unique_ptr<WebProcessWatch> watch_main_page(WebKitWebView* view);
  static std::unique_ptr<WebProcessWatch> watch_plain_page(WebKitWebView* view, GtkWidget* window);
  void main_page_lost(PageLoss loss);
  boost::asio::awaitable<std::optional<std::string>> run_dialog(GtkFileChooserAction action,
                                                                DialogSpec spec);
  boost::asio::awaitable<std::optional<std::vector<std::string>>> run_chooser(
      GtkFileChooserAction action, DialogSpec spec, bool multiple);

  WebKitWebContext* context_ = nullptr;
  GdkPixbuf* icon_ = nullptr;
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
  std::function<void()> program_closed_;
  bool ending_ = false;
  std::function<void(PageLoss)> main_page_lost_;
  EventListeners page_listeners_;
  // Main thread: the folder the last save dialog of this run saved to.
  std::optional<std::filesystem::path> last_save_folder_;
};

// The application event that carries the drag-and-drop events of files dragged onto the main
// window (payloads: drop_tracker.hpp).
inline constexpr const char* kDragDropEvent = "kestrova://drag-drop";

}  // namespace kestrova::shell::gtk
