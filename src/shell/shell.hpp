#pragma once
// What the backend needs of the window shell: windows by label, application events, dialogs,
// opening addresses and restarting. Every method may be called from any thread; the GTK backend
// carries the work to the main thread, where every GTK and WebKit call happens.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/json/value.hpp>

#include "util/result.hpp"

namespace kestrova::shell {

struct WindowSpec {
  std::string label;
  std::string title;
  int width = 0;  // inner size, logical pixels
  int height = 0;
  std::string url;  // an external address (http://localhost:PORT/...)
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct DialogSpec {
  std::string title;
  std::vector<FileFilter> filters;
  std::optional<std::string> default_path;
};

class Shell {
 public:
  virtual ~Shell() = default;

  // Creates a window with the label; fails when one with that label exists.
  virtual boost::asio::awaitable<Result<>> create_window(WindowSpec spec) = 0;
  virtual boost::asio::awaitable<bool> has_window(std::string label) = 0;
  // Asks the window to close; it disappears later, on the main thread. No window: nothing.
  virtual boost::asio::awaitable<void> request_close(std::string label) = 0;
  // Waits until no window has the label; false when it still exists after `timeout`.
  virtual boost::asio::awaitable<bool> wait_destroyed(std::string label,
                                                      std::chrono::milliseconds timeout) = 0;
  // Loads `url` in the top frame of the window with the label when it shows another address, also
  // in a window that otherwise holds its page. False when there is no such window. A shell
  // without windows has none.
  virtual boost::asio::awaitable<bool> navigate_window(std::string label, std::string url);

  // Emits an application-wide event to every window's page. Never blocks.
  virtual void emit(std::string event, boost::json::value payload) = 0;

  // Native dialogs; no value when the user cancels.
  virtual boost::asio::awaitable<std::optional<std::string>> open_file_dialog(DialogSpec spec) = 0;
  virtual boost::asio::awaitable<std::optional<std::string>> pick_folder_dialog(
      DialogSpec spec) = 0;
  virtual boost::asio::awaitable<std::optional<std::string>> save_file_dialog(DialogSpec spec) = 0;

  // Opens the address with the desktop's default handler, never through a shell.
  virtual Result<> open_url(std::string_view url) = 0;

  // Shows the file in the desktop's file manager. A path that does not exist is no failure.
  virtual Result<> reveal_in_folder(std::string_view path) = 0;

  // Replaces the running process with a fresh start of the executable.
  virtual void restart() = 0;
};

}  // namespace kestrova::shell
