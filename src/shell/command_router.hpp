#pragma once
// Where one call from the main window's page goes: the shell's plugin commands ("plugin:NAME|CMD")
// when the window's allow-list has them, otherwise the application's command dispatcher. Every
// call is answered exactly once, from whatever thread the command finishes on.
#include <string>
#include <string_view>

#include <boost/json/object.hpp>

#include "ipc/dispatcher.hpp"
#include "util/result.hpp"

namespace kestrova::shell {

class CommandRouter {
 public:
  void set_commands(const ipc::Dispatcher* commands) { commands_ = commands; }
  void set_plugins(const ipc::Dispatcher* plugins) { plugins_ = plugins; }

  // A plugin command outside the allow-list: "Command X not allowed by ACL". A name that nothing
  // handles: "Command X not found".
  void route(std::string_view name, boost::json::object args, const ipc::Reply& reply) const;

 private:
  const ipc::Dispatcher* commands_ = nullptr;
  const ipc::Dispatcher* plugins_ = nullptr;
};

// One call as the bridge's isolated script sends it: {"name", "args", "page"}.
struct BridgeCall {
  std::string name;
  boost::json::object args;
  std::string page;  // the address of the page that called
};

Result<BridgeCall> parse_bridge_call(std::string_view text);

// The text the bridge script reads back: {"ok":true|false,"value":VALUE}.
std::string bridge_reply_text(const ipc::Answer& answer);

}  // namespace kestrova::shell
