// The event plugin's commands: listeners of the main window's page by handler number, and events
// emitted by the page, delivered like the application's own.
#include <boost/json/value.hpp>

#include "shell/gtk/gtk_shell.hpp"
#include "shell/plugin_args.hpp"
#include "shell/gtk/plugins.hpp"

namespace kestrova::shell::gtk {

namespace json = boost::json;

namespace {

// Returns a copy of "payload" as given, or JSON null when the argument is absent.
json::value payload_of(const ipc::Args& args) {
  const json::value* payload = args.object().if_contains("payload");
  return payload ? *payload : json::value(nullptr);
}

Result<std::string> target_of(const ipc::Args& args) {
  // Accepts either an object whose "label" is a string, or plain text. Anything else, including an
  // object with no string label, falls to args.text("target"), and its result, value or error, is
  // returned.
  const json::value* target = args.object().if_contains("target");
  if (target != nullptr && target->is_object()) {
    if (const json::value* label = target->as_object().if_contains("label");
        label && label->is_string())
      return std::string(label->get_string());
  }
  return args.text("target");
}

}  // namespace

Plugin event_plugin(GtkShell& shell) {
  return Plugin{
      "event",
      [&shell](ipc::CommandTable& table) {
        table.add_sync(kListenCommand, [&shell](const ipc::Args& args) -> ipc::Outcome {
          // Each argument is checked in turn: event name, handler, then page-load number. The
          // first one missing or malformed answers with its own error.
          auto event = event_name_arg(args);
          if (!event) return event.error();
          auto handler = args.unsigned_int("handler");
          if (!handler) return handler.error();
          auto page_load = args.unsigned_int(kPageLoadArgument);
          if (!page_load) return page_load.error();
          // A page that has gone gets no listener (and nobody reads the answer).
          auto id = shell.page_listeners().listen(std::move(*event), *handler, *page_load);
          return id ? json::value(*id) : json::value(nullptr);
        });
        table.add_sync("plugin:event|unlisten", [&shell](const ipc::Args& args) -> ipc::Outcome {
          auto event = event_name_arg(args);
          if (!event) return event.error();
          auto id = args.unsigned_int("eventId");
          if (!id) return id.error();
          // Always answers null, whether or not the id was known.
          shell.page_listeners().unlisten(*event, *id);
          return json::value(nullptr);
        });
        table.add_sync("plugin:event|emit", [&shell](const ipc::Args& args) -> ipc::Outcome {
          auto event = event_name_arg(args);
          if (!event) return event.error();
          // Like emit_to below, this answers null at once. The payload defaults to null when
          // absent.
          shell.emit(std::move(*event), payload_of(args));
          return json::value(nullptr);
        });
        table.add_sync("plugin:event|emit_to", [&shell](const ipc::Args& args) -> ipc::Outcome {
          // The target is read before the event name, so a bad target is reported first.
          auto target = target_of(args);
          if (!target) return target.error();
          auto event = event_name_arg(args);
          if (!event) return event.error();
          shell.emit_to(std::move(*target), std::move(*event), payload_of(args));
          return json::value(nullptr);
        });
      },
      {}};
}

}  // namespace kestrova::shell::gtk
