#pragma once
// A stand-in for the window shell that records every window, event, dialog, URL and restart
// operation as a JSON object with an "op" member, keeps the set of open window labels, and
// answers dialogs from per-kind queues of scripted answers (an empty queue answers "cancelled").
// Emitted events are also handed to `on_emit`, so the harness can forward them to the page.
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <boost/json/array.hpp>

#include "shell/shell.hpp"

namespace kestrova::harness {

class RecordingShell final : public shell::Shell {
 public:
  using EmitHook = std::function<void(const std::string& event, const boost::json::value& payload)>;
  explicit RecordingShell(EmitHook on_emit) : on_emit_(std::move(on_emit)) {}

  boost::asio::awaitable<Result<>> create_window(shell::WindowSpec spec) override;
  boost::asio::awaitable<bool> has_window(std::string label) override;
  boost::asio::awaitable<void> request_close(std::string label) override;
  boost::asio::awaitable<bool> wait_destroyed(std::string label,
                                              std::chrono::milliseconds timeout) override;
  void emit(std::string event, boost::json::value payload) override;
  boost::asio::awaitable<std::optional<std::string>> open_file_dialog(
      shell::DialogSpec spec) override;
  boost::asio::awaitable<std::optional<std::string>> pick_folder_dialog(
      shell::DialogSpec spec) override;
  boost::asio::awaitable<std::optional<std::string>> save_file_dialog(
      shell::DialogSpec spec) override;
  Result<> open_url(std::string_view url) override;
  Result<> reveal_in_folder(std::string_view path) override;
  void restart() override;

  boost::json::array records() const;
  void clear_records();
  // Queues answers for the dialog kind "open_file", "pick_folder" or "save_file".
  Result<> script_dialog(const std::string& kind, std::deque<std::optional<std::string>> answers);

 private:
  void record(boost::json::object entry);
  std::optional<std::string> answer_dialog(const std::string& kind, const shell::DialogSpec& spec);

  EmitHook on_emit_;
  mutable std::mutex mutex_;
  boost::json::array records_;
  std::set<std::string> windows_;
  std::map<std::string, std::deque<std::optional<std::string>>> dialog_answers_;
};

}  // namespace kestrova::harness
