#pragma once
// Runs one command of a table on the calling thread and answers as the dispatcher would: a
// synchronous command directly, an asynchronous one on an event loop of its own until it is done.
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/json/object.hpp>

#include <optional>
#include <string>

#include "ipc/dispatcher.hpp"

namespace kestrova::test {

inline ipc::Answer run_command(const ipc::CommandTable& table, const std::string& name,
                               const boost::json::object& args) {
  const ipc::CommandTable::Entry* entry = table.find(name);
  if (entry == nullptr) return {false, "no such command"};
  const ipc::Args decoded(args, name);
  if (entry->sync) return ipc::to_answer(entry->sync(decoded));
  boost::asio::io_context io;
  std::optional<ipc::Outcome> outcome;
  boost::asio::co_spawn(io, entry->async(decoded),
                        [&](std::exception_ptr, ipc::Outcome o) { outcome = std::move(o); });
  io.run();
  return outcome ? ipc::to_answer(*outcome) : ipc::Answer{false, "did not finish"};
}

}  // namespace kestrova::test
