// Nothing but the main window's own top-level page reaches a command: not a frame of the local
// server inside it, not a second window, not a page the main window was sent to.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "harness.hpp"
#include "loopback_server.hpp"

namespace kestrova::shell::testing {
namespace {

// Every way a page of another origin might try to call "secret"; it reports what it saw to its
// own server, which is how the test learns that it has finished.
constexpr const char* kAttack = R"(<!doctype html><meta charset="utf-8"><script>
(async () => {
  const seen = [];
  const attempt = async (label, f) => {
    try { seen.push(label + ':' + JSON.stringify(await f())); }
    catch (e) { seen.push(label + ':' + (e && e.name ? e.name : String(e))); }
  };
  await attempt('top-bridge', () => window.top.__KESTROVA_BRIDGE__.invoke('secret', {}));
  await attempt('own-bridge', () => window.__KESTROVA_BRIDGE__.invoke('secret', {}));
  await attempt('handler', () => window.webkit.messageHandlers.kestrova.postMessage(
      JSON.stringify({name: 'secret', args: {}, page: 'kestrova://localhost/'})));
  await attempt('post', () => { window.top.postMessage({type: 'invoke', id: 1, name: 'secret', args: {}}, '*'); return 'sent'; });
  await attempt('event', () => window.top.document.dispatchEvent(new Event('kestrova-bridge-ready')));
  await fetch('/report?seen=' + encodeURIComponent(seen.join(' ')));
})();
</script>)";

class IsolationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness_ = Harness::get();
    ASSERT_NE(harness_, nullptr);
    server_ = std::make_unique<LoopbackServer>(
        std::map<std::string, std::string>{{"/attack.html", kAttack},
                                           {"/top.html", "<!doctype html><p>elsewhere</p>"}},
        [] { wake_main_loop(); });
  }

  // The report of the attack page, once it has arrived.
  std::string wait_report() {
    std::string report;
    EXPECT_TRUE(run_until([&] {
      for (const std::string& t : server_->targets()) {
        if (t.starts_with("/report?")) report = t;
      }
      return !report.empty();
    }));
    return report;
  }

  // Calls that reach the dispatcher run on its command thread in order: once this answers, any
  // earlier call has been handled.
  void barrier() {
    const Script s = run_script(harness_->main_view(),
                                "return await window.__KESTROVA_BRIDGE__.invoke('barrier');");
    EXPECT_TRUE(s.ok) << s.error;
  }

  Harness* harness_ = nullptr;
  std::unique_ptr<LoopbackServer> server_;
};

TEST_F(IsolationTest, AFrameOfTheLocalServerNeverReachesACommand) {
  const Script s = run_script(harness_->main_view(),
                              "const f = document.createElement('iframe');"
                              "f.src = '" +
                                  server_->url("/attack.html") +
                                  "'; document.body.appendChild(f);"
                                  "return true;");
  ASSERT_TRUE(s.ok) << s.error;
  const std::string report = wait_report();
  barrier();
  EXPECT_EQ(harness_->secret_calls(), 0) << report;
  // Cross-origin: the top window's bridge is out of reach, and the frame has none of its own.
  EXPECT_NE(report.find("top-bridge%3ASecurityError"), std::string::npos) << report;
  EXPECT_NE(report.find("own-bridge%3ATypeError"), std::string::npos) << report;
  EXPECT_NE(report.find("handler%3ATypeError"), std::string::npos) << report;
}

TEST_F(IsolationTest, ASecondWindowHasNoBridge) {
  WindowSpec spec{"second", "Second", 400, 300, server_->url("/attack.html")};
  const Result<> created = harness_->await(harness_->shell().create_window(spec));
  ASSERT_TRUE(created) << created.error().text;
  const std::string report = wait_report();
  barrier();
  EXPECT_EQ(harness_->secret_calls(), 0) << report;
  EXPECT_NE(report.find("own-bridge%3ATypeError"), std::string::npos) << report;
  EXPECT_NE(report.find("handler%3ATypeError"), std::string::npos) << report;

  // A second window with that label is refused; closing it makes it go away.
  const Result<> again = harness_->await(harness_->shell().create_window(spec));
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text, "a window with the label second already exists");
  EXPECT_TRUE(harness_->await(harness_->shell().has_window("second")));
  harness_->await([](Shell& shell) -> boost::asio::awaitable<bool> {
    auto closing = shell.request_close("second");
    co_await std::move(closing);
    co_return true;
  }(harness_->shell()));
  EXPECT_TRUE(harness_->await(harness_->shell().wait_destroyed("second", kStateTimeout)));
  EXPECT_FALSE(harness_->await(harness_->shell().has_window("second")));
}

TEST_F(IsolationTest, OnlyTheMainWindowIsServedTheApplicationsPages) {
  WindowSpec spec{"third", "Third", 400, 300, "about:blank"};
  ASSERT_TRUE(harness_->await(harness_->shell().create_window(spec)));
  WebKitWebView* view = harness_->shell().web_view("third");
  ASSERT_NE(view, nullptr);
  webkit_web_view_load_uri(view, "kestrova://localhost/index.html");
  EXPECT_FALSE(wait_loaded(view, "kestrova://localhost/index.html"));
  // A window that stays open past its timeout.
  EXPECT_FALSE(harness_->await(harness_->shell().wait_destroyed("third", 50ms)));
}

TEST_F(IsolationTest, TheMainWindowNeverLeavesTheApplicationsPages) {
  WebKitWebView* view = harness_->main_view();
  struct Failed {
    bool seen = false;
  } failed;
  const gulong id = g_signal_connect(
      view, "load-failed",
      G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer data) -> gboolean {
        static_cast<Failed*>(data)->seen = true;
        return FALSE;
      }),
      &failed);
  const Script s = run_script(view,
                              "location.href = 'file:///etc/hostname';"
                              "setTimeout(() => { location.href = '" +
                                  server_->url("/top.html") + "'; }, 0); return true;");
  ASSERT_TRUE(s.ok) << s.error;
  EXPECT_TRUE(run_until([&] { return failed.seen; }));
  g_signal_handler_disconnect(view, id);
  EXPECT_TRUE(std::string_view(webkit_web_view_get_uri(view)).starts_with("kestrova://localhost/"))
      << webkit_web_view_get_uri(view);
  const Script after =
      run_script(view,
                 "return [document.body.dataset.page, "
                 "await window.__KESTROVA_BRIDGE__.invoke('echo', {text: 'here'})];");
  ASSERT_TRUE(after.ok) << after.error;
  EXPECT_EQ(after.json, R"(["index","here"])");
}

}  // namespace
}  // namespace kestrova::shell::testing
