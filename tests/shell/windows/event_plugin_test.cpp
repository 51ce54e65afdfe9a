// The event plugin from the main window's page: listeners registered through
// `plugin:event|listen` get the page's own events and the application's, until unlistened, next
// to the bridge's native listen; a new page starts without the old page's listeners. Plugin
// commands outside the main window's list stay refused.
#include <gtest/gtest.h>

#include "harness.hpp"
#include "shell/gtk/gtk_shell.hpp"

namespace kestrova::shell::testing {
namespace {

class EventPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness_ = Harness::get();
    ASSERT_NE(harness_, nullptr);
  }

  // `until(done)` in the script: polls `done()` until it holds or half of run_script's own
  // time-out has passed, so that the answer shows what had arrived by then.
  Script run(const std::string& body) {
    Script s = run_script(harness_->main_view(),
                          "const until = async (done) => {"
                          "  for (const end = Date.now() + 30000; !done() && Date.now() < end;)"
                          "    await new Promise((resolve) => setTimeout(resolve, 10));"
                          "};" +
                              body);
    EXPECT_TRUE(s.ok) << s.error;
    return s;
  }

  // A fresh page: its handler numbers start again from 1.
  void reload() {
    WebKitWebView* view = harness_->main_view();
    const std::string uri = webkit_web_view_get_uri(view);
    webkit_web_view_reload(view);
    ASSERT_TRUE(wait_loaded(view, uri));
  }

  Harness* harness_ = nullptr;
};

TEST_F(EventPluginTest, PluginListenersGetEmittedEventsUntilUnlistened) {
  // The events are delivered before the emitting call answers, so the barrier after each emit
  // (a command of its own) orders nothing that matters; it only lets the loop settle.
  const Script s = run(R"(
    const B = window.__KESTROVA_BRIDGE__;
    const seen = [];
    const stopNative = B.listen('deck-saved', (e) => seen.push(['native', e.payload]));
    const id = await B.invoke('plugin:event|listen',
                              {event: 'deck-saved', handler: (e) => seen.push(['plugin', e.event, e.id === id, e.payload])});
    const other = await B.invoke('plugin:event|listen', {event: 'other', handler: (e) => seen.push(['other'])});
    const emitted = await B.invoke('plugin:event|emit', {event: 'deck-saved', payload: {n: 1}});
    await B.invoke('emit', {event: 'deck-saved', payload: '2'});
    await B.invoke('barrier');
    const unlistened = await B.invoke('plugin:event|unlisten', {event: 'deck-saved', eventId: id});
    await B.invoke('plugin:event|emit', {event: 'deck-saved', payload: 3});
    await B.invoke('plugin:event|emit_to', {target: 'main', event: 'deck-saved', payload: 4});
    await B.invoke('plugin:event|emit_to', {target: {kind: 'WebviewWindow', label: 'audience'}, event: 'deck-saved', payload: 5});
    await B.invoke('plugin:event|unlisten', {event: 'other', eventId: other});
    await B.invoke('barrier');
    // Any delivery for payload 3 (to an unlistened handler) would come before the one for 4.
    await until(() => seen.some(([kind, payload]) => kind === 'native' && payload === 4));
    stopNative();
    return {idType: typeof id, distinct: id !== other, emitted, unlistened, seen};)");
  EXPECT_EQ(s.json,
            R"({"idType":"number","distinct":true,"emitted":null,"unlistened":null,"seen":[)"
            R"(["native",{"n":1}],["plugin","deck-saved",true,{"n":1}],)"
            R"(["native",2],["plugin","deck-saved",true,2],)"
            R"(["native",3],["native",4]]})");
  EXPECT_TRUE(harness_->shell().page_listeners().of("deck-saved").empty());
}

TEST_F(EventPluginTest, BadEventNamesAndIdsAreRefused) {
  const Script s = run(R"(
    const B = window.__KESTROVA_BRIDGE__;
    const outcome = async (name, args) => {
      try { return {ok: true, value: await B.invoke(name, args)}; }
      catch (e) { return {ok: false, value: e}; }
    };
    return [
      await outcome('plugin:event|listen', {event: 'bad name', handler: () => {}}),
      await outcome('plugin:event|emit', {event: ''}),
      await outcome('plugin:event|listen', {event: 'x'}),
      await outcome('plugin:event|unlisten', {event: 'x', eventId: 987654}),
    ];)");
  EXPECT_EQ(
      s.json,
      R"([{"ok":false,"value":"invalid args `event` for command `plugin:event|listen`: Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."},)"
      R"({"ok":false,"value":"invalid args `event` for command `plugin:event|emit`: Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`."},)"
      R"({"ok":false,"value":"invalid args `handler` for command `plugin:event|listen`: command plugin:event|listen missing required key handler"},)"
      R"({"ok":true,"value":null}])");
}

TEST_F(EventPluginTest, ANewPageStartsWithoutTheOldPagesListeners) {
  run(R"(await window.__KESTROVA_BRIDGE__.invoke('plugin:event|listen',
                                                 {event: 'left-behind', handler: () => {}});
         return null;)");
  EXPECT_EQ(harness_->shell().page_listeners().of("left-behind").size(), 1u);
  WebKitWebView* view = harness_->main_view();
  const std::string uri = webkit_web_view_get_uri(view);
  webkit_web_view_reload(view);
  ASSERT_TRUE(wait_loaded(view, uri));
  EXPECT_TRUE(harness_->shell().page_listeners().of("left-behind").empty());
}

TEST_F(EventPluginTest, AListenThatArrivesAfterItsPageHasGoneIsDropped) {
  reload();
  harness_->hold_commands();
  struct Release {
    Harness* harness;
    ~Release() { harness->release_commands(); }
  } release{harness_};
  // The old page's listen waits on the command thread behind "hold". "later" runs elsewhere; its
  // answer shows that the listen before it has reached the shell.
  run(R"(const B = window.__KESTROVA_BRIDGE__;
         B.invoke('hold');
         B.invoke('plugin:event|listen', {event: 'old-page', handler: () => {}});
         await B.invoke('later', {n: 1});
         return null;)");
  reload();
  harness_->release_commands();
  // The new page's first handler has the same number as the old page's.
  const Script s = run(R"(
    const B = window.__KESTROVA_BRIDGE__;
    await B.invoke('barrier');
    const seen = [];
    await B.invoke('plugin:event|listen', {event: 'new-page', handler: (e) => seen.push(e.event)});
    await B.invoke('plugin:event|emit', {event: 'old-page', payload: 1});
    await B.invoke('plugin:event|emit', {event: 'new-page', payload: 2});
    await B.invoke('barrier');
    // A delivery to the old page's handler number would come before this one.
    await until(() => seen.length > 0);
    return seen;)");
  EXPECT_EQ(s.json, R"(["new-page"])");
  EXPECT_TRUE(harness_->shell().page_listeners().of("old-page").empty());
}

TEST_F(EventPluginTest, AHandlerIsCalledOnlyWithItsOwnEvent) {
  reload();
  run(R"(window.seenByMine = [];
         await window.__KESTROVA_BRIDGE__.invoke('plugin:event|listen',
             {event: 'mine', handler: (e) => seenByMine.push(e.event)});
         return null;)");
  // The shell names handler 1, the page's only one, for another event.
  const char* deliver = "__kestrovaBridgeDeliver('theirs', '1', [[1, 7]])";
  webkit_web_view_evaluate_javascript(harness_->main_view(), deliver, -1, "kestrova-bridge",
                                      nullptr, nullptr, nullptr, nullptr);
  const Script s = run(R"(
    await window.__KESTROVA_BRIDGE__.invoke('plugin:event|emit', {event: 'mine', payload: 2});
    // The stray delivery was evaluated before this script ran.
    await until(() => seenByMine.length > 0);
    return seenByMine;)");
  EXPECT_EQ(s.json, R"(["mine"])");
}

TEST_F(EventPluginTest, CommandsOutsideTheListAreRefused) {
  const Script s = run(R"(
    const B = window.__KESTROVA_BRIDGE__;
    const refused = [];
    for (const name of ['plugin:process|kill', 'plugin:dialog|pick', 'plugin:event|emit_all',
                        'plugin:opener|open_path']) {
      try { await B.invoke(name, {}); refused.push('answered'); }
      catch (e) { refused.push(e); }
    }
    return refused;)");
  EXPECT_EQ(s.json, R"(["Command plugin:process|kill not allowed by ACL",)"
                    R"("Command plugin:dialog|pick not allowed by ACL",)"
                    R"("Command plugin:event|emit_all not allowed by ACL",)"
                    R"("Command plugin:opener|open_path not allowed by ACL"])");
}

}  // namespace
}  // namespace kestrova::shell::testing
