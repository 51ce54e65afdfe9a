#pragma once
// The application's command table behind a real dispatcher and runtime, in a home folder and a
// temporary folder of its own, with a window shell whose reveal waits until the test lets it go.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <boost/json/object.hpp>

#include "ipc/dispatcher.hpp"
#include "shell/shell.hpp"
#include "support/scratch_env.hpp"
#include "util/runtime.hpp"

namespace kestrova::test {

// A shell without windows or dialogs; each reveal is recorded and then held until release().
class HeldRevealShell final : public shell::Shell {
 public:
  boost::asio::awaitable<Result<>> create_window(shell::WindowSpec) override;
  boost::asio::awaitable<bool> has_window(std::string) override;
  boost::asio::awaitable<void> request_close(std::string) override;
  boost::asio::awaitable<bool> wait_destroyed(std::string, std::chrono::milliseconds) override;
  void emit(std::string, boost::json::value) override {}
  boost::asio::awaitable<std::optional<std::string>> open_file_dialog(shell::DialogSpec) override;
  boost::asio::awaitable<std::optional<std::string>> pick_folder_dialog(shell::DialogSpec) override;
  boost::asio::awaitable<std::optional<std::string>> save_file_dialog(shell::DialogSpec) override;
  Result<> open_url(std::string_view) override { return {}; }
  Result<> reveal_in_folder(std::string_view path) override;
  void restart() override {}

  // Lets every held reveal and every later one finish.
  void release();
  // The paths of the reveals begun so far, in order.
  std::vector<std::string> revealed() const;
  // The most reveals that were ever running at the same time.
  std::size_t most_at_once() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
  std::vector<std::string> revealed_;
  std::size_t running_ = 0;
  std::size_t most_ = 0;
};

class App {
 public:
  // `manifest_url`: where get_latest_version reads the published version.
  explicit App(std::optional<std::string> manifest_url = std::nullopt);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  const std::filesystem::path& root() const { return scratch_.path(); }
  std::filesystem::path home() const { return root() / "home"; }
  std::filesystem::path temp() const { return root() / "tmp"; }
  HeldRevealShell& shell() { return shell_; }
  // Sets an environment variable until the end of the test.
  void set_env(const char* name, const std::string& value) { env_.set(name, value); }

  // Dispatches the call; the answer comes later.
  std::future<ipc::Answer> start(const std::string& name, boost::json::object args = {});
  // Dispatches the call and waits for its answer (a test failure after 30 s).
  ipc::Answer call(const std::string& name, boost::json::object args = {});

 private:
  ScratchFolder scratch_{"kestrova-commands"};
  EnvOverride env_;
  util::Runtime runtime_{2, 4};
  HeldRevealShell shell_;
  std::unique_ptr<ipc::Dispatcher> dispatcher_;
};

// Polls `done` until it holds; false when it still does not after `timeout`.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout);

// The text of a rejection (a JSON string), or the answer's JSON as it is.
std::string text_of(const ipc::Answer& answer);

}  // namespace kestrova::test
