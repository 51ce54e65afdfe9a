#pragma once
// The command dispatcher: matches a call's name against the command table, runs the command in its
// mode and answers exactly once. Independent of the shell, so the native bridge and the test
// harness drive it alike.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/strand.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include "ipc/args.hpp"
#include "util/result.hpp"

namespace kestrova::ipc {

using Outcome = Result<boost::json::value>;

// Synchronous commands run on the command thread, one at a time in arrival order.
using SyncCommand = std::function<Outcome(const Args& args)>;
// Asynchronous commands run as coroutines on the runtime. The arguments are owned by the task.
using AsyncCommand = std::function<boost::asio::awaitable<Outcome>(const Args& args)>;

// One answer: `ok` resolves the caller's promise with the JSON text, otherwise it rejects with it
// (the error text as a JSON string).
struct Answer {
  bool ok = false;
  std::string json;
};
using Reply = std::function<void(Answer)>;

class CommandTable {
 public:
  void add_sync(std::string name, SyncCommand command);
  void add_async(std::string name, AsyncCommand command);

  struct Entry {
    SyncCommand sync;
    AsyncCommand async;
  };
  const Entry* find(std::string_view name) const;

 private:
  std::unordered_map<std::string, Entry> entries_;
};

class Dispatcher {
 public:
  // `runtime` is the runtime's own executor (an io_context's or a thread pool's, not a strand):
  // an asynchronous command runs on it, started in arrival order, so that commands called back to
  // back take their first lock in the order of the calls.
  Dispatcher(CommandTable table, boost::asio::any_io_executor command_thread,
             boost::asio::any_io_executor runtime);

  // Handles the call and returns true, or returns false without answering when the name is not a
  // command. `reply` is called once, from the command thread or a runtime thread.
  bool dispatch(std::string_view name, boost::json::object args, Reply reply) const;

 private:
  CommandTable table_;
  boost::asio::any_io_executor command_thread_;
  boost::asio::any_io_executor runtime_;
  // Where asynchronous calls start, one at a time in arrival order.
  boost::asio::strand<boost::asio::any_io_executor> arrivals_;
};

// The rejection text for a name that is not a command.
std::string not_found_text(std::string_view name);

// The answer form of a command's outcome.
Answer to_answer(const Outcome& outcome);

// The outcome of a command without a value: null, or the failure's text.
inline Outcome null_outcome(const Result<>& done) {
  if (!done) return done.error();
  return boost::json::value(nullptr);
}

}  // namespace kestrova::ipc
