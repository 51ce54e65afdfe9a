// The setup hook registers the updater: the main window's page reaches its commands, which answer
// with their own texts (the build's update host is not reachable from the tests).
#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include <string>

#include "harness.hpp"
#include "lib.hpp"
#include "shell/assets/embedded.hpp"
#include "shell/gtk/context.hpp"

namespace kestrova::shell::testing {
namespace {

TEST(UpdaterPlugin, ThePageReachesTheUpdateCommandsOnceSetupHasRun) {
  util::Runtime runtime(2, 2);
  auto* wired = new WiredApplication(runtime);  // the application lives until the process ends
  auto context = gtk::build_context(assets::ui_assets(), assets::app_icons());
  ASSERT_TRUE(context);
  ASSERT_TRUE(wired->app.build(std::move(*context)));
  ASSERT_TRUE(wired->app.ready());
  WebKitWebView* view = wired->app.shell().web_view("main");
  ASSERT_NE(view, nullptr);
  if (webkit_web_view_is_loading(view)) wait_loaded(view, "kestrova://localhost/");

  const auto rejection = [&](const std::string& command) {
    std::string answer;
    run_until([&] {
      const Script s =
          run_script(view, "try { await window.__KESTROVA_BRIDGE__.invoke('" + command +
                               "'); return 'resolved'; } catch (e) { return e; }");
      if (!s.ok) return false;
      answer = boost::json::parse(s.json).as_string().c_str();
      return answer != "The application bridge is not available";
    });
    return answer;
  };
  EXPECT_EQ(rejection("plugin:updater|download_and_install"),
            "Failed to install the update: no newer version was found by a check");
  EXPECT_EQ(rejection("plugin:updater|check").rfind("Failed to check for updates: ", 0), 0u);
}

}  // namespace
}  // namespace kestrova::shell::testing
