/*
 * Sends each page call to the plugin dispatcher or the application's dispatcher, and answers with
 * an error text when neither handles it. It also converts between the bridge's JSON text and
 * calls: parse_bridge_call checks the incoming object, and bridge_reply_text wraps an answer for
 * the page to read back. The two dispatcher pointers are not owned and may stay null; every call
 * meant for a null side is answered as not found.
 */
#include "shell/command_router.hpp"

#include <boost/json/string.hpp>

#include "config/permissions.hpp"
#include "util/json.hpp"

namespace kestrova::shell {

namespace json = boost::json;

namespace {

// The text is wrapped in a failed outcome, so the caller gets it in the same shape as a
// dispatcher's error answer.
void reject(const ipc::Reply& reply, std::string text) {
  reply(ipc::to_answer(ipc::Outcome(fail(std::move(text)))));
}

}  // namespace

void CommandRouter::route(std::string_view name, json::object args, const ipc::Reply& reply) const {
  if (name.starts_with("plugin:")) {
    // The allow-list is checked first, so a disallowed plugin command gets the ACL text even when
    // no plugin dispatcher is set.
    if (!config::main_window_allows(name)) return reject(reply, config::not_allowed_text(name));
    if (plugins_ == nullptr || !plugins_->dispatch(name, std::move(args), reply))
      reject(reply, ipc::not_found_text(name));
    // A "plugin:" name never falls through to the application's commands, even when the plugin
    // dispatcher does not know it.
    return;
  }
  if (commands_ == nullptr || !commands_->dispatch(name, std::move(args), reply))
    reject(reply, ipc::not_found_text(name));
}

Result<BridgeCall> parse_bridge_call(std::string_view text) {
  auto value = util::parse_json(text);
  if (!value) return fail("Malformed command call: " + value.error().text);
  const json::object* object = value->if_object();
  if (object == nullptr) return fail("Malformed command call: not an object");
  BridgeCall call;
  const json::value* name = object->if_contains("name");
  if (name == nullptr || !name->is_string()) return fail("Malformed command call: no name");
  call.name = std::string(name->as_string());
  // An absent or null "args" leaves an empty object, but any other value that is not an object
  // fails the whole call.
  if (const json::value* args = object->if_contains("args"); args && !args->is_null()) {
    if (!args->is_object())
      return fail("The arguments of command " + call.name + " must be an object");
    call.args = args->as_object();
  }
  // A missing or non-string "page" leaves the page empty rather than failing the parse.
  if (const json::value* page = object->if_contains("page"); page && page->is_string())
    call.page = std::string(page->as_string());
  return call;
}

std::string bridge_reply_text(const ipc::Answer& answer) {
  // answer.json is inserted as it is, so it must already be JSON text: an answer of 42 gives
  // {"ok":true,"value":42}.
  return std::string(answer.ok ? "{\"ok\":true,\"value\":" : "{\"ok\":false,\"value\":") +
         answer.json + "}";
}

}  // namespace kestrova::shell
