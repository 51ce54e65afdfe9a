#include "ipc/dispatcher.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/json/string.hpp>

#include <cstdio>
#include <exception>
#include <memory>

#include "util/json.hpp"

namespace kestrova::ipc {

namespace asio = boost::asio;
namespace json = boost::json;

void CommandTable::add_sync(std::string name, SyncCommand command) {
  entries_[std::move(name)] = Entry{std::move(command), {}};
}

void CommandTable::add_async(std::string name, AsyncCommand command) {
  entries_[std::move(name)] = Entry{{}, std::move(command)};
}

const CommandTable::Entry* CommandTable::find(std::string_view name) const {
  auto it = entries_.find(std::string(name));
  return it == entries_.end() ? nullptr : &it->second;
}

Dispatcher::Dispatcher(CommandTable table, asio::any_io_executor command_thread,
                       asio::any_io_executor runtime)
    : table_(std::move(table)),
      command_thread_(std::move(command_thread)),
      runtime_(std::move(runtime)),
      arrivals_(asio::make_strand(runtime_)) {}

std::string not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

Answer to_answer(const Outcome& outcome) {
  if (outcome) return Answer{true, util::to_json(*outcome)};
  return Answer{false, util::to_json(json::string(outcome.error().text))};
}

namespace {

// A bug inside a command: reported once here, at the task boundary, as a rejection.
Answer internal_failure(std::string_view name, std::exception_ptr error) {
  std::string what = "unknown error";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  std::fprintf(stderr, "command %.*s failed: %s\n", static_cast<int>(name.size()), name.data(),
               what.c_str());
  return Answer{false, util::to_json(json::string("Internal error: " + what))};
}

}  // namespace

bool Dispatcher::dispatch(std::string_view name, json::object args, Reply reply) const {
  const CommandTable::Entry* entry = table_.find(name);
  if (entry == nullptr) return false;
  if (entry->sync) {
    asio::post(command_thread_, [command = entry->sync, name = std::string(name),
                                 args = std::move(args), reply = std::move(reply)] {
      Answer answer;
      try {
        answer = to_answer(command(Args(args, name)));
      } catch (...) {
        answer = internal_failure(name, std::current_exception());
      }
      reply(std::move(answer));
    });
    return true;
  }
  auto owned = std::make_shared<json::object>(std::move(args));
  auto task = [command = entry->async, name = std::string(name),
               owned]() -> asio::awaitable<Outcome> {
    co_return co_await command(Args(*owned, name));
  };
  auto answer = [reply = std::move(reply), name = std::string(name)](std::exception_ptr error,
                                                                     Outcome outcome) {
    reply(error ? internal_failure(name, error) : to_answer(outcome));
  };
  // Spawned straight onto the runtime, a call would start on whichever thread is free first, and
  // two calls made back to back could reach a lock the other way round (on the session lock: a
  // stroke's moves before its start). So calls are started one after another on a strand:
  // co_spawn dispatches the start, which runs the command right here until it first suspends,
  // typically queued on that lock. It then resumes on the runtime itself, so a slow command
  // holds up only the calls that wait for the same lock.
  asio::post(arrivals_,
             [runtime = runtime_, task = std::move(task), answer = std::move(answer)]() mutable {
               asio::co_spawn(runtime, std::move(task), std::move(answer));
             });
  return true;
}

}  // namespace kestrova::ipc
