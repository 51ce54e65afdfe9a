/*
 * Implements the command-test application. HeldRevealShell counts reveals and holds each one on a
 * condition variable until release(). App wires the real command table to a dispatcher and
 * runtime, with HOME and TMPDIR pointed at its own scratch folders. start() turns the dispatcher's
 * answer callback into a future, and call() waits on that future.
 */
#include "app.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "commands.hpp"
#include "server/state.hpp"
#include "util/json.hpp"

namespace kestrova::test {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Window and dialog calls answer as if nothing exists: creation fails and every dialog is
// cancelled.
asio::awaitable<Result<>> HeldRevealShell::create_window(shell::WindowSpec) {
  co_return fail("no windows here");
}
asio::awaitable<bool> HeldRevealShell::has_window(std::string) {
  co_return false;
}
asio::awaitable<void> HeldRevealShell::request_close(std::string) {
  co_return;
}
asio::awaitable<bool> HeldRevealShell::wait_destroyed(std::string, std::chrono::milliseconds) {
  co_return true;
}
asio::awaitable<std::optional<std::string>> HeldRevealShell::open_file_dialog(shell::DialogSpec) {
  co_return std::nullopt;
}
asio::awaitable<std::optional<std::string>> HeldRevealShell::pick_folder_dialog(shell::DialogSpec) {
  co_return std::nullopt;
}
asio::awaitable<std::optional<std::string>> HeldRevealShell::save_file_dialog(shell::DialogSpec) {
  co_return std::nullopt;
}

Result<> HeldRevealShell::reveal_in_folder(std::string_view path) {
  std::unique_lock lock(mutex_);
  revealed_.emplace_back(path);
  // running_ counts the reveals now held and most_ keeps its peak. Three reveals held together
  // give 3; reveals that run strictly one after another give 1.
  most_ = std::max(most_, ++running_);
  // The predicate is checked again after each wake-up, and once released_ is true every later
  // reveal passes straight through.
  changed_.wait(lock, [this] { return released_; });
  --running_;
  return {};
}

void HeldRevealShell::release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  changed_.notify_all();
}

std::vector<std::string> HeldRevealShell::revealed() const {
  std::lock_guard lock(mutex_);
  return revealed_;
}

std::size_t HeldRevealShell::most_at_once() const {
  std::lock_guard lock(mutex_);
  return most_;
}

App::App(std::optional<std::string> manifest_url) {
  fs::create_directories(home());
  fs::create_directories(temp());
  // The environment is set before the command table is built, so commands see the scratch home and
  // the scratch temporary folder.
  env_.set("HOME", home().string());
  env_.set("TMPDIR", temp().string());
  CommandContext context{server::ServerState::create(), &shell_, &runtime_,
                         std::move(manifest_url)};
  dispatcher_ = std::make_unique<ipc::Dispatcher>(build_command_table(context), runtime_.commands(),
                                                  runtime_.runtime());
}

App::~App() {
  // A reveal still held would keep its pool thread, and the runtime would never stop.
  shell_.release();
  runtime_.stop();
}

std::future<ipc::Answer> App::start(const std::string& name, boost::json::object args) {
  // The promise is shared so that the future stays valid however long the dispatcher keeps the
  // copied callback.
  auto promise = std::make_shared<std::promise<ipc::Answer>>();
  std::future<ipc::Answer> answer = promise->get_future();
  if (!dispatcher_->dispatch(name, std::move(args),
                             [promise](ipc::Answer a) { promise->set_value(std::move(a)); })) {
    // A false from dispatch is answered here as "no such command", so the future is never left
    // empty.
    promise->set_value({false, "no such command"});
  }
  return answer;
}

ipc::Answer App::call(const std::string& name, boost::json::object args) {
  std::future<ipc::Answer> answer = start(name, std::move(args));
  // On timeout the test is marked failed but carries on with a failed answer instead of blocking.
  if (answer.wait_for(30s) != std::future_status::ready) {
    ADD_FAILURE() << name << " did not answer";
    return {false, "no answer"};
  }
  return answer.get();
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  // done() is checked before the deadline, so a condition that turns true just in time still
  // counts. Polling happens every 5 ms.
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

std::string text_of(const ipc::Answer& answer) {
  auto value = util::parse_json(answer.json);
  // An answer of "\"Failed\"" gives Failed, while "null" or an object comes back unchanged.
  return value && value->is_string() ? std::string(value->get_string()) : answer.json;
}

}  // namespace kestrova::test
