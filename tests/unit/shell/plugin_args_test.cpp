/*
 * Tests for the argument parsers of plugin IPC commands: message dialogs, file dialog options, the
 * process exit code and event names. Each case parses a JSON text into an object and wraps it in
 * ipc::Args with a command name. It then checks either the parsed fields or the exact error text,
 * which names both the argument and the command.
 */
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "shell/plugin_args.hpp"

namespace kestrova::shell {
namespace {

namespace json = boost::json;

// A missing kind gives info, and a null or missing title gives an empty title. kind is
// case-sensitive ("Warning" is refused), a missing message is an error, and a non-string title is
// rejected with its JSON type.
TEST(PluginArgs, MessageDialogs) {
  const struct {
    const char* args;
    const char* error;  // empty: accepted
    MessageKind kind;
    const char* title;
  } cases[] = {
      {R"({"message":"Sure?"})", "", MessageKind::info, ""},
      {R"({"message":"Sure?","title":"Delete","kind":"warning"})", "", MessageKind::warning,
       "Delete"},
      {R"({"message":"Sure?","title":null,"kind":"error"})", "", MessageKind::error, ""},
      {R"({"title":"Delete"})",
       "invalid args `message` for command `plugin:dialog|ask`: command plugin:dialog|ask missing "
       "required key message",
       MessageKind::info, ""},
      {R"({"message":"Sure?","kind":"Warning"})",
       "invalid args `kind` for command `plugin:dialog|ask`: unknown variant `Warning`, expected "
       "one of `info`, `warning`, `error`",
       MessageKind::info, ""},
      {R"({"message":"Sure?","title":5})",
       "invalid args `title` for command `plugin:dialog|ask`: invalid type: integer `5`, expected "
       "a string",
       MessageKind::info, ""},
  };
  for (const auto& c : cases) {
    const json::object object = json::parse(c.args).as_object();
    auto spec = message_dialog_args(ipc::Args(object, "plugin:dialog|ask"));
    // An empty error string marks an accepted case, so checking the first character is enough.
    if (*c.error) {
      ASSERT_FALSE(spec) << c.args;
      EXPECT_EQ(spec.error().text, c.error) << c.args;
      continue;
    }
    // The streamed text is evaluated only when the assertion fails, so error() is read only when
    // spec holds an error.
    ASSERT_TRUE(spec) << c.args << ": " << spec.error().text;
    EXPECT_EQ(spec->message, "Sure?");
    EXPECT_EQ(spec->kind, c.kind) << c.args;
    EXPECT_EQ(spec->title, c.title) << c.args;
  }
}

// JSON allows the line break inside the raw string, so the object can span lines.
TEST(PluginArgs, FileDialogOptions) {
  const json::object full =
      json::parse(R"({"options":{"title":"Export","defaultPath":"/d/slide-1.webm",
      "filters":[{"name":"Audio","extensions":["webm","m4a"]}],"multiple":true,"directory":false}})")
          .as_object();
  auto options = file_dialog_args(ipc::Args(full, "plugin:dialog|open"));
  ASSERT_TRUE(options) << options.error().text;
  EXPECT_EQ(options->spec.title, "Export");
  EXPECT_EQ(options->spec.default_path, "/d/slide-1.webm");
  ASSERT_EQ(options->spec.filters.size(), 1u);
  EXPECT_EQ(options->spec.filters[0].name, "Audio");
  EXPECT_EQ(options->spec.filters[0].extensions, (std::vector<std::string>{"webm", "m4a"}));
  EXPECT_TRUE(options->multiple);
  EXPECT_FALSE(options->directory);

  // With no options key at all, every field takes its default.
  const json::object none;
  auto defaults = file_dialog_args(ipc::Args(none, "plugin:dialog|open"));
  ASSERT_TRUE(defaults);
  EXPECT_FALSE(defaults->spec.default_path);
  EXPECT_TRUE(defaults->spec.filters.empty());
  EXPECT_FALSE(defaults->multiple || defaults->directory);

  // Each error names the innermost key at fault, such as filters, extensions or directory, not
  // options.
  const struct {
    const char* args;
    const char* error;
  } bad[] = {
      {R"({"options":[]})",
       "invalid args `options` for command `plugin:dialog|open`: invalid type: sequence, expected "
       "an object"},
      {R"({"options":{"filters":[{"name":"Audio"}]}})",
       "invalid args `filters` for command `plugin:dialog|open`: a filter needs a list of "
       "`extensions`"},
      {R"({"options":{"filters":[{"name":"Audio","extensions":[1]}]}})",
       "invalid args `extensions` for command `plugin:dialog|open`: invalid type: integer `1`, "
       "expected a string"},
      {R"({"options":{"directory":1}})",
       "invalid args `directory` for command `plugin:dialog|open`: invalid type: integer `1`, "
       "expected a boolean"},
  };
  for (const auto& c : bad) {
    const json::object object = json::parse(c.args).as_object();
    auto got = file_dialog_args(ipc::Args(object, "plugin:dialog|open"));
    ASSERT_FALSE(got) << c.args;
    EXPECT_EQ(got.error().text, c.error) << c.args;
  }
}

// A missing or null code gives 0. The value must fit in i32: 2147483648 is one more than the
// largest i32 and is refused, and 1.5 is refused for being a floating-point value.
TEST(PluginArgs, ExitCodeAndEventName) {
  const struct {
    const char* args;
    int code;
    const char* error;
  } codes[] = {
      {"{}", 0, ""},
      {R"({"code":null})", 0, ""},
      {R"({"code":3})", 3, ""},
      {R"({"code":-1})", -1, ""},
      {R"({"code":2147483648})", 0,
       "invalid args `code` for command `plugin:process|exit`: invalid value: integer "
       "`2147483648`, expected i32"},
      {R"({"code":1.5})", 0,
       "invalid args `code` for command `plugin:process|exit`: invalid type: floating point "
       "`1.5`, expected i32"},
  };
  for (const auto& c : codes) {
    const json::object object = json::parse(c.args).as_object();
    auto code = exit_code_arg(ipc::Args(object, "plugin:process|exit"));
    if (*c.error) {
      ASSERT_FALSE(code) << c.args;
      EXPECT_EQ(code.error().text, c.error) << c.args;
    } else {
      ASSERT_TRUE(code) << c.args << ": " << code.error().text;
      EXPECT_EQ(*code, c.code) << c.args;
    }
  }

  // Letters, digits, '-', '/', ':' and '_' are accepted in event names.
  for (const char* name : {"kestrova://drag-drop", "audience-viewport", "a_b/c:1"}) {
    const json::object object{{"event", name}};
    EXPECT_TRUE(event_name_arg(ipc::Args(object, "plugin:event|emit"))) << name;
  }
  // An empty name, a space, a non-ASCII character or a dot makes the event name invalid.
  for (const char* name : {"", "two words", "é", "a.b"}) {
    const json::object object{{"event", name}};
    EXPECT_FALSE(event_name_arg(ipc::Args(object, "plugin:event|emit"))) << name;
  }
}

}  // namespace
}  // namespace kestrova::shell
