// The bridge of the main window: a page at the app scheme reaches the command table and gets
// answers, rejection texts and application events; nothing else is exposed to it.
#include <gtest/gtest.h>

#include "harness.hpp"
#include "shell/gtk/bridge.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace kestrova::shell::testing {
namespace {

// SetUp fetches the harness and stops the test with a fatal failure when Harness::get() returns
// null, so no test body runs without it.
class BridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness_ = Harness::get();
    ASSERT_NE(harness_, nullptr);
  }

  // The outcome of one invoke from the page: {"ok":true,"value":V} or
  // {"ok":false,"type":T,"value":V}.
  std::string invoke(const std::string& name, const std::string& args) {
    // The name is spliced in as JavaScript source, so callers pass it already quoted ('echo'), and
    // args may be any expression, such as undefined or 5. The try/catch turns a rejection into a
    // value, so both outcomes come back as JSON, and typeof e records whether the page was
    // rejected with a string.
    const Script s = run_script(harness_->main_view(),
                                "try { return {ok: true, value: await window.__KESTROVA_BRIDGE__"
                                ".invoke(" +
                                    name + ", " + args +
                                    ")}; }"
                                    " catch (e) { return {ok: false, type: typeof e, value: e}; }");
    // A failed script is reported but not fatal; the caller's comparison of the returned json then
    // fails and shows what came back.
    EXPECT_TRUE(s.ok) << s.error;
    return s.json;
  }

  Harness* harness_ = nullptr;
};

// Each row gives the quoted command, the argument expression and the exact outcome. Together they
// cover a plain answer, a command's own error text, a missing key with {} and with undefined (the
// same text), a later answer, a null answer, unknown names, ECHO as an exact-match name,
// non-object arguments, two app plugin values, two commands refused by the ACL, and an opener call
// refused for a file URL.
TEST_F(BridgeTest, CallsAreAnsweredOrRejectedWithTheText) {
  const struct {
    const char* name;
    const char* args;
    const char* outcome;
  } cases[] = {
      {"'echo'", "{text: 'hi', extra: [1]}", R"js({"ok":true,"value":"hi"})js"},
      {"'fails'", "{}",
       R"js({"ok":false,"type":"string","value":"Failed to read file: No such file or directory (os error 2)"})js"},
      {"'echo'", "{}",
       R"js({"ok":false,"type":"string","value":"invalid args `text` for command `echo`: command echo missing required key text"})js"},
      {"'echo'", "undefined",
       R"js({"ok":false,"type":"string","value":"invalid args `text` for command `echo`: command echo missing required key text"})js"},
      {"'later'", "{n: 5}", R"js({"ok":true,"value":5})js"},
      {"'barrier'", "{}", R"js({"ok":true,"value":null})js"},
      {"'nope'", "{}", R"js({"ok":false,"type":"string","value":"Command nope not found"})js"},
      {"'ECHO'", "{text: 'x'}",
       R"js({"ok":false,"type":"string","value":"Command ECHO not found"})js"},
      {"'echo'", "5",
       R"js({"ok":false,"type":"string","value":"The arguments of command echo must be an object"})js"},
      {"'plugin:app|version'", "{}", R"js({"ok":true,"value":"0.9.3"})js"},
      {"'plugin:app|name'", "{}", R"js({"ok":true,"value":"Kestrova"})js"},
      {"'plugin:fs|read_file'", "{path: '/etc/passwd'}",
       R"js({"ok":false,"type":"string","value":"Command plugin:fs|read_file not allowed by ACL"})js"},
      {"'plugin:shell|execute'", "{}",
       R"js({"ok":false,"type":"string","value":"Command plugin:shell|execute not allowed by ACL"})js"},
      {"'plugin:opener|open_url'", "{url: 'file:///etc/passwd'}",
       R"js({"ok":false,"type":"string","value":"Not allowed to open URL file:///etc/passwd"})js"},
      {"'plugin:opener|open_url'", "{}",
       R"js({"ok":false,"type":"string","value":"invalid args `url` for command `plugin:opener|open_url`: command plugin:opener|open_url missing required key url"})js"},
  };
  // The loop goes on after a mismatch, and each failure names the row by its command and
  // arguments.
  for (const auto& c : cases)
    EXPECT_EQ(invoke(c.name, c.args), c.outcome) << c.name << " " << c.args;
}

// The calls cycle through three commands by i % 3. For example, i=0 asks later with n=60, i=1
// echoes "t1", i=2 fails and is caught as "rejected", and i=21 asks later with n=18.
TEST_F(BridgeTest, ConcurrentCallsEachGetTheirOwnAnswer) {
  // Later calls finish first; every promise still settles with its own answer.
  const Script s = run_script(harness_->main_view(), R"(
    const B = window.__KESTROVA_BRIDGE__;
    const calls = [];
    for (let i = 0; i < 24; i++) {
      calls.push(i % 3 === 0 ? B.invoke('later', {n: 60 - 2 * i}) :
                 i % 3 === 1 ? B.invoke('echo', {text: 't' + i}) :
                               B.invoke('fails').catch(e => 'rejected'));
    }
    return await Promise.all(calls);)");
  ASSERT_TRUE(s.ok) << s.error;
  // Builds the same array on this side with the rule the script uses: 60, "t1", "rejected", 54,
  // "t4", … with a comma before every element but the first.
  std::string expected = "[";
  for (int i = 0; i < 24; ++i) {
    if (i) expected += ",";
    expected += i % 3 == 0   ? std::to_string(60 - 2 * i)
                : i % 3 == 1 ? "\"t" + std::to_string(i) + "\""
                             : std::string("\"rejected\"");
  }
  // Promise.all keeps the order of the calls, not the order in which they settle, so each answer
  // is compared with the one for its own index.
  EXPECT_EQ(s.json, expected + "]");
}

// The script tries to replace the global and to overwrite invoke, swallowing any error so that it
// can still report. The expected object has only invoke and listen as keys, frozen and the same
// object, no kestrova message handler and no deliver or call function on window, and the old
// reference still answers.
TEST_F(BridgeTest, ThePageSeesOnlyTheFrozenBridge) {
  const Script s = run_script(harness_->main_view(), R"(
    const before = window.__KESTROVA_BRIDGE__;
    try { window.__KESTROVA_BRIDGE__ = {invoke: () => 'fake'}; } catch (e) {}
    try { before.invoke = () => 'fake'; } catch (e) {}
    return {
      keys: Object.getOwnPropertyNames(before),
      frozen: Object.isFrozen(before),
      same: window.__KESTROVA_BRIDGE__ === before,
      handler: typeof (window.webkit && window.webkit.messageHandlers &&
                       window.webkit.messageHandlers.kestrova),
      deliver: typeof window.__kestrovaBridgeDeliver,
      call: typeof window.__kestrovaBridgeCall,
      answer: await before.invoke('echo', {text: 'still'}),
    };)");
  ASSERT_TRUE(s.ok) << s.error;
  EXPECT_EQ(s.json,
            R"({"keys":["invoke","listen"],"frozen":true,"same":true,"handler":"undefined",)"
            R"("deliver":"undefined","call":"undefined","answer":"still"})");
}

// Only the test-event listener is removed, so the second test-event emit must not reach got. Each
// listener gets an object with event and payload, where the payload string has been parsed as
// JSON.
TEST_F(BridgeTest, ApplicationEventsReachListenersUntilUnlistened) {
  const Script s = run_script(harness_->main_view(), R"(
    const B = window.__KESTROVA_BRIDGE__;
    const got = [];
    const other = [];
    const unlisten = B.listen('test-event', e => got.push(e));
    B.listen('other-event', e => other.push(e.payload));
    // Emitted from the command thread, delivered before the command's own answer.
    await B.invoke('emit', {event: 'test-event', payload: '{"a":[1,2],"t":"\u00e9"}'});
    unlisten();
    await B.invoke('emit', {event: 'test-event', payload: '2'});
    await B.invoke('emit', {event: 'other-event', payload: '[3840,2160]'});
    return {got, other};)");
  ASSERT_TRUE(s.ok) << s.error;
  // got holds just the first event, as a whole object with its parsed payload. The é arrives as
  // its UTF-8 bytes c3 a9. other holds only the payload that listener pushed.
  EXPECT_EQ(s.json,
            "{\"got\":[{\"event\":\"test-event\",\"payload\":{\"a\":[1,2],\"t\":\"\xc3\xa9\"}}],"
            "\"other\":[[3840,2160]]}");
}

TEST_F(BridgeTest, DragAndDropEventsArriveUnderTheirOwnName) {
  // What the file-drop handler delivers, as the page's listener receives it.
  Script s = run_script(harness_->main_view(), R"(
    window.__drops = [];
    window.__KESTROVA_BRIDGE__.listen('kestrova://drag-drop', e => window.__drops.push(e.payload));
    return true;)");
  // The listener must be registered before the C++ side delivers, or the event has no one to
  // reach.
  ASSERT_TRUE(s.ok) << s.error;
  gtk::Bridge* bridge = harness_->shell().main_bridge();
  ASSERT_NE(bridge, nullptr);
  // The payload is passed as JSON text, and the listener receives it parsed, so the page's array
  // holds the same object.
  bridge->deliver(gtk::kDragDropEvent,
                  R"({"type":"drop","paths":["/home/me/My Deck.html"],"position":{"x":5,"y":6}})");
  // Awaiting a round trip through the bridge before reading window.__drops gives the delivered
  // event its turn first.
  s = run_script(harness_->main_view(), R"(
    await window.__KESTROVA_BRIDGE__.invoke('barrier');
    return window.__drops;)");
  ASSERT_TRUE(s.ok) << s.error;
  EXPECT_EQ(s.json,
            R"([{"type":"drop","paths":["/home/me/My Deck.html"],"position":{"x":5,"y":6}}])");
}

}  // namespace
}  // namespace kestrova::shell::testing
