/*
 * These tests run a CommandRouter over two dispatchers, the application's own command table and a
 * plugin table, both on one util::Runtime. They check the JSON answer for commands that succeed,
 * fail, are unknown or are refused by the ACL. Further tests cover the main window's plugin
 * allow-list, the opener's URL scope, the navigation policy's separate load and show verdicts, and
 * bridge-call parsing and reply text. Inside the fixture, the runtime must exist before the
 * dispatchers, and the router is wired to both dispatchers before any route call.
 */
#include <gtest/gtest.h>

#include <future>

#include "config/permissions.hpp"
#include "shell/command_router.hpp"
#include "shell/navigation_policy.hpp"
#include "util/runtime.hpp"

namespace kestrova::shell {
namespace {

namespace json = boost::json;

// The fixture gives each test a fresh router, dispatchers and runtime, so no state carries over
// from one test to the next.
class RouterTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so runtime_ already exists when both dispatchers take
  // its commands() and runtime().
  RouterTest()
      : commands_(command_table(), runtime_.commands(), runtime_.runtime()),
        plugins_(plugin_table(), runtime_.commands(), runtime_.runtime()) {
    // router_ keeps the dispatchers' addresses. Because it is declared after them, it is destroyed
    // first and never holds a dangling pointer.
    router_.set_commands(&commands_);
    router_.set_plugins(&plugins_);
  }

  static ipc::CommandTable command_table() {
    ipc::CommandTable t;
    // A missing `text` returns the Args error, which the router prefixes with the argument and
    // command names. Keys the command does not read, such as "extra", are ignored.
    t.add_sync("echo", [](const ipc::Args& a) -> ipc::Outcome {
      auto text = a.text("text");
      if (!text) return text.error();
      return json::value(json::string(*text));
    });
    // The failure text becomes the answer's JSON string unchanged.
    t.add_sync("fails", [](const ipc::Args&) -> ipc::Outcome { return fail("Failed to x: y"); });
    // Misnamed on purpose: a plugin-like name in the application's own table is never reached.
    t.add_sync("plugin:fs|read_file", [](const ipc::Args&) -> ipc::Outcome { return 1; });
    return t;
  }

  static ipc::CommandTable plugin_table() {
    ipc::CommandTable t;
    // This name is on the main window's allow-list, so it is the one plugin call here that
    // succeeds.
    t.add_sync("plugin:app|version",
               [](const ipc::Args&) -> ipc::Outcome { return json::value(json::string("0.9.3")); });
    // Outside the allow-list: registered, yet refused.
    t.add_sync("plugin:shell|execute", [](const ipc::Args&) -> ipc::Outcome { return 1; });
    return t;
  }

  // route turns the callback into a return value. get() blocks until the callback sets the
  // promise, so capturing the promise by reference stays valid even if the callback runs on the
  // runtime's thread. args_json must hold a JSON object, or as_object throws.
  ipc::Answer route(std::string_view name, std::string args_json = "{}") {
    std::promise<ipc::Answer> answer;
    auto args = json::parse(args_json).as_object();
    router_.route(name, std::move(args), [&](ipc::Answer a) { answer.set_value(std::move(a)); });
    return answer.get_future().get();
  }

  // Declared first so it outlives everything built from it.
  util::Runtime runtime_{1, 1};
  ipc::Dispatcher commands_;
  ipc::Dispatcher plugins_;
  CommandRouter router_;
};

// Names starting with "plugin:" are checked against the allow-list before lookup. So a registered
// but unlisted plugin command, a lookalike in the own table, "version2" (exact match, not prefix)
// and a bare "plugin:" all get the ACL text. An allowed name that no plugin offers gets "not
// found". Own names are case-sensitive, as "Echo" shows.
TEST_F(RouterTest, Table) {
  const struct {
    const char* name;
    const char* args;
    bool ok;
    const char* json;
  } cases[] = {
      {"echo", R"({"text":"hi","extra":1})", true, R"("hi")"},
      {"echo", "{}", false,
       R"("invalid args `text` for command `echo`: command echo missing required key text")"},
      {"fails", "{}", false, R"("Failed to x: y")"},
      {"Echo", "{}", false, R"("Command Echo not found")"},
      {"plugin:app|version", "{}", true, R"("0.9.3")"},
      {"plugin:shell|execute", "{}", false, R"("Command plugin:shell|execute not allowed by ACL")"},
      {"plugin:fs|read_file", "{}", false, R"("Command plugin:fs|read_file not allowed by ACL")"},
      // Allowed for the main window, but no plugin offers it here.
      {"plugin:dialog|save", "{}", false, R"("Command plugin:dialog|save not found")"},
      {"plugin:app|version2", "{}", false, R"("Command plugin:app|version2 not allowed by ACL")"},
      {"plugin:", "{}", false, R"("Command plugin: not allowed by ACL")"},
  };
  for (const auto& c : cases) {
    const ipc::Answer answer = route(c.name, c.args);
    // Both fields are checked, so a success with the wrong value and a failure with the wrong text
    // each show up separately.
    EXPECT_EQ(answer.ok, c.ok) << c.name;
    EXPECT_EQ(answer.json, c.json) << c.name;
  }
}

// These are the plugin commands the user interface calls. Each must pass or that feature is
// refused at runtime.
TEST(MainWindowPermissions, TheUserInterfacesPluginCommandsAreAllowed) {
  for (const char* name : {"plugin:app|version", "plugin:updater|check",
                           "plugin:updater|download_and_install", "plugin:process|restart",
                           "plugin:opener|open_url", "plugin:dialog|save", "plugin:event|listen"}) {
    EXPECT_TRUE(config::main_window_allows(name)) << name;
  }
  EXPECT_FALSE(config::main_window_allows("plugin:shell|open"));
  // Names are matched exactly: a difference only in letter case is refused.
  EXPECT_FALSE(config::main_window_allows("plugin:app|Version"));
}

// Only web, mail and phone links pass. "http:relative" is refused even though the scheme is http,
// so a web URL needs its "//" authority. An empty URL is refused.
TEST(OpenerScope, WebMailAndPhoneOnly) {
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://github.com/kestrova-app/kestrova", true},
      {"http://localhost:9527/audience", true},
      {"mailto:team@example.com", true},
      {"tel:+4912345", true},
      {"file:///etc/passwd", false},
      {"FILE:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com/", false},
      {"/usr/bin/xterm", false},
      {"http:relative", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(config::opener_scope_allows(c.url), c.allowed) << c.url;
}

// Loading and showing are separate verdicts. Anything refused at load is never shown. The top
// frame shows only kestrova URLs whose host is exactly "localhost", with or without a path. A
// longer host ("localhost.evil.com") and a userinfo trick ("localhost@evil") both fail.
// "kestrovax" is refused outright, so the scheme is matched whole.
TEST(NavigationPolicy, TopFrameShowsOnlyTheApplicationsPages) {
  const struct {
    const char* uri;
    bool load;  // any frame may start loading it
    bool show;  // the top frame may show it
  } cases[] = {
      {"kestrova://localhost/", true, true},
      {"kestrova://localhost/present?file=%2Fa.html", true, true},
      {"kestrova://localhost", true, true},
      {"kestrova://localhost.evil.com/", true, false},
      {"kestrova://localhost@evil/", true, false},
      {"kestrova://other/", true, false},
      {"http://localhost:9527/?preview=true&slide=0", true, false},
      {"http://127.0.0.1:9527/slide/3", true, false},
      {"https://example.com/", true, false},
      {"about:blank", true, false},
      {"data:text/html,hi", true, false},
      {"file:///etc/passwd", false, false},
      {"FILE:///home/me/deck.html", false, false},
      {"ftp://example.com/", false, false},
      {"kestrovax://localhost/", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(main_window_may_load(c.uri), c.load) << c.uri;
    EXPECT_EQ(main_window_may_show(c.uri), c.show) << c.uri;
  }
  // The start page must itself pass the show check, as the first table row confirms.
  EXPECT_EQ(app_start_page(), "kestrova://localhost/");
}

// A well-formed call yields the command name, its args as an object, and the page it came from.
TEST(BridgeCall, Parsing) {
  auto call =
      parse_bridge_call(R"({"name":"echo","args":{"text":"x"},"page":"kestrova://localhost/"})");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->name, "echo");
  EXPECT_EQ(json::serialize(call->args), R"({"text":"x"})");
  EXPECT_EQ(call->page, "kestrova://localhost/");

  // Null args read as an empty object rather than an error. No page is given here.
  call = parse_bridge_call(R"({"name":"echo","args":null})");
  ASSERT_TRUE(call);
  EXPECT_TRUE(call->args.empty());

  // A missing or non-text name, a non-object call and non-object args each have their own message.
  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {R"({"args":{}})", "Malformed command call: no name"},
      {R"({"name":1})", "Malformed command call: no name"},
      {R"([1])", "Malformed command call: not an object"},
      {R"({"name":"echo","args":[1]})", "The arguments of command echo must be an object"},
      {R"({"name":"a","name":"b"})", nullptr},  // duplicate keys: the strict reader refuses
  };
  for (const auto& b : bad) {
    auto parsed = parse_bridge_call(b.text);
    // For the duplicate-key row only the refusal is asserted, since its text comes from the JSON
    // reader.
    ASSERT_FALSE(parsed) << b.text;
    if (b.error) {
      EXPECT_EQ(parsed.error().text, b.error);
    }
  }
}

// The answer's JSON text is placed as-is under "value", not quoted again, next to its ok flag.
TEST(BridgeCall, ReplyText) {
  EXPECT_EQ(bridge_reply_text({true, R"({"port":9527})"}), R"({"ok":true,"value":{"port":9527}})");
  EXPECT_EQ(bridge_reply_text({false, R"("nope")"}), R"({"ok":false,"value":"nope"})");
}

}  // namespace
}  // namespace kestrova::shell
