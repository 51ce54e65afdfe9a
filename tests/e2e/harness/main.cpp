// The end-to-end test harness: runs the application's real command table and answers the page's
// bridge calls, read as JSON lines on standard input; answers and events go out as JSON lines on
// standard output. Window, dialog and event operations go to a recording stand-in for the shell.
//
// In:  {"type":"invoke","id":ID,"cmd":NAME,"args":{...}}        a bridge call (commands, plugins)
//      {"type":"records","id":ID}                                 the shell's records so far
//      {"type":"clear_records","id":ID}
//      {"type":"script_dialog","id":ID,"dialog":"open_file"|"pick_folder"|"save_file",
//       "answers":[PATH|null,...]}                                queued answers of that dialog
//      {"type":"emit","id":ID,"event":NAME,"payload":JSON}        an event, as if the backend
//      emitted it
// Out: {"type":"ready"}                                          once, before any answer
//      {"type":"answer","id":ID,"ok":BOOL,"value":JSON}          one per request, any order
//      {"type":"event","event":NAME,"payload":JSON}              each event the backend emits
// End of input ends the harness.
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <optional>
#include <string>

#include <boost/json/object.hpp>

#include "commands.hpp"
#include "ipc/dispatcher.hpp"
#include "line_writer.hpp"
#include "plugin_commands.hpp"
#include "recording_shell.hpp"
#include "server/state.hpp"
#include "util/json.hpp"
#include "util/runtime.hpp"

namespace kestrova::harness {
namespace {

namespace json = boost::json;

class Harness {
 public:
  Harness()
      : shell_([this](const std::string& event, const json::value& payload) {
          out_.write(json::object{{"type", "event"}, {"event", event}, {"payload", payload}});
        }),
        dispatcher_(build_command_table(context()), runtime_.commands(), runtime_.runtime()) {}

  ~Harness() { runtime_.stop(); }

  int run() {
    out_.write(json::object{{"type", "ready"}});
    std::string line;
    while (std::getline(std::cin, line)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      handle(line);
    }
    return 0;
  }

 private:
  // The real context over the recording shell. KESTROVA_SKILL_MANIFEST_URL points the agent skill's
  // manifest at a test server, and KESTROVA_PAGE_ORIGIN names the origin the interface is served
  // from, which the local server then takes for the application's own pages (only the harness
  // reads them; the application never does).
  CommandContext context() {
    const char* page_origin = std::getenv("KESTROVA_PAGE_ORIGIN");
    CommandContext c{server::ServerState::create(page_origin != nullptr ? page_origin : ""),
                     &shell_, &runtime_};
    if (const char* url = std::getenv("KESTROVA_SKILL_MANIFEST_URL");
        url != nullptr && *url != '\0')
      c.skill_manifest_url = url;
    return c;
  }

  void answer(const json::value& id, bool ok, json::value value) {
    out_.write(json::object{{"type", "answer"}, {"id", id}, {"ok", ok}, {"value", value}});
  }

  void answer(const json::value& id, const ipc::Answer& reply) {
    auto value = util::parse_json(reply.json);
    answer(id, reply.ok, value ? *value : json::value(reply.json));
  }

  void answer(const json::value& id, const Result<json::value>& outcome) {
    if (outcome) {
      answer(id, true, *outcome);
    } else {
      answer(id, false, json::value(outcome.error().text));
    }
  }

  void handle(const std::string& line) {
    auto parsed = util::parse_json(line);
    if (!parsed || !parsed->is_object()) {
      std::fprintf(stderr, "harness: not a JSON object: %s\n", line.c_str());
      answer(nullptr, false, json::value("harness: not a JSON object"));
      return;
    }
    const json::object& request = parsed->as_object();
    const json::value id = request.contains("id") ? request.at("id") : json::value(nullptr);
    const json::value* type = request.if_contains("type");
    const std::string kind = type && type->is_string() ? std::string(type->as_string()) : "";
    if (kind == "invoke") {
      invoke(id, request);
    } else if (kind == "records") {
      answer(id, true, shell_.records());
    } else if (kind == "clear_records") {
      shell_.clear_records();
      answer(id, true, nullptr);
    } else if (kind == "script_dialog") {
      answer(id, script_dialog(request));
    } else if (kind == "emit") {
      answer(id, emit(request));
    } else {
      answer(id, false, json::value("harness: unknown request type `" + kind + "`"));
    }
  }

  void invoke(const json::value& id, const json::object& request) {
    const json::value* cmd = request.if_contains("cmd");
    const json::value* args = request.if_contains("args");
    if (!cmd || !cmd->is_string() || (args && !args->is_object() && !args->is_null())) {
      answer(id, false, json::value("harness: invoke needs a string `cmd` and an object `args`"));
      return;
    }
    const std::string name(cmd->as_string());
    json::object object = args && args->is_object() ? args->as_object() : json::object();
    if (name.starts_with("plugin:")) {
      auto outcome = run_plugin_command(name, object, shell_);
      answer(id, outcome
                     ? ipc::to_answer(*outcome)
                     : ipc::Answer{false, util::to_json(json::value(ipc::not_found_text(name)))});
      return;
    }
    const bool handled = dispatcher_.dispatch(name, std::move(object),
                                              [this, id](ipc::Answer reply) { answer(id, reply); });
    if (!handled) answer(id, false, json::value(ipc::not_found_text(name)));
  }

  Result<json::value> script_dialog(const json::object& request) {
    const json::value* dialog = request.if_contains("dialog");
    const json::value* answers = request.if_contains("answers");
    if (!dialog || !dialog->is_string() || !answers || !answers->is_array()) {
      return fail("harness: script_dialog needs a string `dialog` and an array `answers`");
    }
    std::deque<std::optional<std::string>> queue;
    for (const auto& entry : answers->as_array()) {
      if (entry.is_string()) {
        queue.emplace_back(std::string(entry.as_string()));
      } else if (entry.is_null()) {
        queue.emplace_back(std::nullopt);
      } else {
        return fail("harness: a dialog answer is a path or null");
      }
    }
    auto scripted = shell_.script_dialog(std::string(dialog->as_string()), std::move(queue));
    if (!scripted) return scripted.error();
    return json::value(nullptr);
  }

  Result<json::value> emit(const json::object& request) {
    const json::value* event = request.if_contains("event");
    if (!event || !event->is_string()) return fail("harness: emit needs a string `event`");
    const json::value* payload = request.if_contains("payload");
    shell_.emit(std::string(event->as_string()), payload ? *payload : json::value(nullptr));
    return json::value(nullptr);
  }

  LineWriter out_;
  util::Runtime runtime_;
  RecordingShell shell_;
  ipc::Dispatcher dispatcher_;
};

}  // namespace
}  // namespace kestrova::harness

int main() {
  kestrova::harness::Harness harness;
  return harness.run();
}
