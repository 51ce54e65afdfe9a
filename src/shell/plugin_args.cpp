/*
 * Decodes the JSON arguments of plugin commands into typed values and returns the first error
 * found. The helpers treat an absent or null key as its default. A key of the wrong type is
 * rejected with one text shape that names the key, the command and the expected type. Nested
 * objects (options, then filters) are read with the same args, so every message names the command.
 */
#include "shell/plugin_args.hpp"

#include <cctype>
#include <limits>

#include "util/json.hpp"

namespace kestrova::shell {

namespace json = boost::json;

namespace {

Error invalid(const ipc::Args& args, std::string_view key, const std::string& reason) {
  return fail("invalid args `" + std::string(key) + "` for command `" +
              std::string(args.command()) + "`: " + reason);
}

Error wrong_type(const ipc::Args& args, std::string_view key, const json::value& found,
                 std::string_view expected) {
  return invalid(
      args, key,
      "invalid type: " + util::describe_json(found) + ", expected " + std::string(expected));
}

// Absent or null: the default.
const json::value* present(const json::object& object, std::string_view key) {
  const json::value* v = object.if_contains(key);
  // Null counts as absent, so "title": null gives the default just as a missing key does.
  return v == nullptr || v->is_null() ? nullptr : v;
}

Result<std::string> optional_text(const ipc::Args& args, const json::object& object,
                                  std::string_view key) {
  const json::value* v = present(object, key);
  // Absent gives an empty string, which callers read as no value (kind, defaultPath).
  if (v == nullptr) return std::string();
  if (!v->is_string()) return wrong_type(args, key, *v, "a string");
  return std::string(v->get_string());
}

Result<bool> optional_flag(const ipc::Args& args, const json::object& object,
                           std::string_view key) {
  const json::value* v = present(object, key);
  if (v == nullptr) return false;
  if (!v->is_bool()) return wrong_type(args, key, *v, "a boolean");
  return v->get_bool();
}

Result<std::vector<FileFilter>> filters_of(const ipc::Args& args, const json::object& options) {
  std::vector<FileFilter> filters;
  const json::value* v = present(options, "filters");
  if (v == nullptr) return filters;
  if (!v->is_array()) return wrong_type(args, "filters", *v, "a sequence");
  for (const json::value& item : v->get_array()) {
    const json::object* f = item.if_object();
    // Each array item must be an object; a string such as "*.txt" fails here.
    if (f == nullptr) return wrong_type(args, "filters", item, "a filter {name, extensions}");
    FileFilter filter;
    auto name = optional_text(args, *f, "name");
    if (!name) return name.error();
    filter.name = std::move(*name);
    const json::value* extensions = f->if_contains("extensions");
    // Unlike name, extensions is read with if_contains, so a null or missing extensions is
    // rejected rather than defaulted.
    if (extensions == nullptr || !extensions->is_array())
      return invalid(args, "filters", "a filter needs a list of `extensions`");
    for (const json::value& ext : extensions->get_array()) {
      // The first non-string extension stops the whole decode, and its error names `extensions`
      // rather than `filters`.
      if (!ext.is_string()) return wrong_type(args, "extensions", ext, "a string");
      filter.extensions.emplace_back(ext.get_string());
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

}  // namespace

Result<MessageDialogSpec> message_dialog_args(const ipc::Args& args) {
  MessageDialogSpec spec;
  auto message = args.text("message");
  // The message comes through args.text, and its error is passed on unchanged.
  if (!message) return message.error();
  spec.message = std::move(*message);
  auto title = optional_text(args, args.object(), "title");
  if (!title) return title.error();
  spec.title = std::move(*title);
  auto kind = optional_text(args, args.object(), "kind");
  if (!kind) return kind.error();
  // An absent, null or empty kind means info; matching is exact, so "Info" is an unknown variant.
  if (kind->empty() || *kind == "info") {
    spec.kind = MessageKind::info;
  } else if (*kind == "warning") {
    spec.kind = MessageKind::warning;
  } else if (*kind == "error") {
    spec.kind = MessageKind::error;
  } else {
    return invalid(args, "kind",
                   "unknown variant `" + *kind + "`, expected one of `info`, `warning`, `error`");
  }
  return spec;
}

Result<FileDialogOptions> file_dialog_args(const ipc::Args& args) {
  FileDialogOptions result;
  const json::value* v = present(args.object(), "options");
  // Absent or null options give every default: no title, no default path, no filters, neither
  // multiple nor directory.
  if (v == nullptr) return result;
  const json::object* options = v->if_object();
  if (options == nullptr) return wrong_type(args, "options", *v, "an object");
  auto title = optional_text(args, *options, "title");
  if (!title) return title.error();
  result.spec.title = std::move(*title);
  auto default_path = optional_text(args, *options, "defaultPath");
  if (!default_path) return default_path.error();
  // An empty defaultPath leaves default_path unset instead of holding an empty string.
  if (!default_path->empty()) result.spec.default_path = std::move(*default_path);
  auto filters = filters_of(args, *options);
  if (!filters) return filters.error();
  result.spec.filters = std::move(*filters);
  auto multiple = optional_flag(args, *options, "multiple");
  if (!multiple) return multiple.error();
  result.multiple = *multiple;
  auto directory = optional_flag(args, *options, "directory");
  if (!directory) return directory.error();
  result.directory = *directory;
  return result;
}

Result<int> exit_code_arg(const ipc::Args& args) {
  const json::value* v = present(args.object(), "code");
  if (v == nullptr) return 0;
  constexpr auto lowest = std::numeric_limits<std::int32_t>::min();
  constexpr auto highest = std::numeric_limits<std::int32_t>::max();
  // Any integer in the signed 32-bit range passes as is: -1 gives -1, 2147483647 gives itself.
  if (v->is_int64() && v->get_int64() >= lowest && v->get_int64() <= highest)
    return static_cast<int>(v->get_int64());
  // A value held as unsigned is accepted only up to the same upper bound.
  if (v->is_uint64() && v->get_uint64() <= static_cast<std::uint64_t>(highest))
    return static_cast<int>(v->get_uint64());
  // An integer outside the range, such as 4294967296, is an invalid value; a number like 5.0, a
  // string or any other type is an invalid type.
  if (v->is_int64() || v->is_uint64())
    return invalid(args, "code", "invalid value: " + util::describe_json(*v) + ", expected i32");
  return wrong_type(args, "code", *v, "i32");
}

Result<std::string> event_name_arg(const ipc::Args& args) {
  auto event = args.text("event");
  if (!event) return event.error();
  // An empty name starts as invalid, and any byte that is not alphanumeric or one of - / : _ makes
  // it invalid.
  bool valid = !event->empty();
  for (char c : *event) {
    // The cast keeps bytes above 127 from reaching std::isalnum as negative values, which it does
    // not accept.
    const auto u = static_cast<unsigned char>(c);
    if (!(std::isalnum(u) || c == '-' || c == '/' || c == ':' || c == '_')) valid = false;
  }
  if (!valid)
    return invalid(args, "event",
                   "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
  return std::move(*event);
}

}  // namespace kestrova::shell
