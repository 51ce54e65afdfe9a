// "Check for Updates" in the real window when the network accepts and never answers: every
// request, the shell's update check and the page's own read of the update manifest, goes to a
// loopback proxy that reads the request and sends nothing. The check still ends: the control
// offers the check again and one line beside it says why it failed, until the view is left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app_window.hpp"
#include "config/settings.hpp"
#include "harness.hpp"
#include "http/agent.hpp"
#include "loopback_server.hpp"

namespace kestrova::shell::testing {
namespace {

// How long the page waits for the manifest here, instead of its default.
constexpr int kManifestDeadlineMs = 2000;

// The host and port the update manifest's address names, as a proxy is asked for it.
std::string endpoint_authority() {
  std::string_view url = config::updater_endpoint;
  url.remove_prefix(url.find("://") + 3);
  return std::string(url.substr(0, url.find('/'))) + ":443";
}

class UpdateCheckTest : public ::testing::Test, protected AppWindow {
 protected:
  static void SetUpTestSuite() {
    proxy_ = new test::LoopbackServer([](const test::SeenRequest&) {
      return test::Reply{.stall = test::Reply::Stall::before_head};
    });
    // The shell's client: through the proxy, and giving up on it after a second.
    ::setenv("HTTPS_PROXY", proxy_->url("").c_str(), 1);
    ::setenv(http::kConnectTimeoutVariable, "1", 1);
    ::setenv(http::kStallTimeVariable, "1", 1);
    AppWindow::start(
        {.name = "update-check", .guide_seen = true, .before_load = [](WebKitWebView* view) {
           // The web view's requests: through the same proxy.
           WebKitNetworkProxySettings* settings =
               webkit_network_proxy_settings_new(proxy_->url("").c_str(), nullptr);
           webkit_website_data_manager_set_network_proxy_settings(
               webkit_web_view_get_website_data_manager(view), WEBKIT_NETWORK_PROXY_MODE_CUSTOM,
               settings);
           webkit_network_proxy_settings_free(settings);
           WebKitUserScript* deadline = webkit_user_script_new(
               ("window.__KESTROVA_MANIFEST_DEADLINE_MS__ = " +
                std::to_string(kManifestDeadlineMs) + ";")
                   .c_str(),
               WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
               nullptr, nullptr);
           webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view),
                                                  deadline);
           webkit_user_script_unref(deadline);
         }});
  }

  static void TearDownTestSuite() { AppWindow::remove_home(); }

  // The requests for the manifest's host that reached the proxy.
  static std::size_t manifest_tunnels() {
    std::size_t count = 0;
    for (const auto& request : proxy_->requests())
      if (request.method == "CONNECT" && request.target == endpoint_authority()) ++count;
    return count;
  }

  static inline test::LoopbackServer* proxy_ = nullptr;
};

constexpr const char* kFailure =
    "const e = bySlot('update-failure'); return e ? e.textContent : null;";

TEST_F(UpdateCheckTest, ACheckThatNeverHearsBackEndsAndSaysWhy) {
  WebKitWebView* main = view();
  webkit_web_view_load_uri(main, "kestrova://localhost/");
  ASSERT_TRUE(wait_loaded(main, "kestrova://localhost/"));
  ASSERT_TRUE(click("byTitle('Settings')"));
  ASSERT_TRUE(click("byText('Check for Updates')"));
  EXPECT_EQ(wait_for(main, "return !!byText('Checking...', 'span');", "true"), "true");

  const std::string expected = "\"Update check failed: the update manifest did not answer within " +
                               std::to_string(kManifestDeadlineMs / 1000) + " seconds\"";
  EXPECT_EQ(wait_for(main, kFailure, expected), expected);
  EXPECT_EQ(wait_for(main, "return !!byText('Check for Updates');", "true"), "true");
  // The shell's check and the page's read of the manifest (of the home view's banner, then of the
  // button) asked the proxy for the manifest's host, which never answered.
  EXPECT_TRUE(run_until([] { return manifest_tunnels() >= 2; }))
      << manifest_tunnels() << " requests for the manifest's host";
  AppWindow::screenshot("main", "update-check-failed.png");

  // The line stays until the view is left; the next visit starts afresh.
  ASSERT_TRUE(click("byTitle('Home')"));
  // The settings view has gone, so the button found next is the new visit's.
  ASSERT_EQ(wait_for(main, "return !byText('Check for Updates');", "true"), "true");
  ASSERT_TRUE(click("byTitle('Settings')"));
  EXPECT_EQ(wait_for(main, "return !!byText('Check for Updates');", "true"), "true");
  EXPECT_EQ(eval(main, kFailure), "null");
}

}  // namespace
}  // namespace kestrova::shell::testing
