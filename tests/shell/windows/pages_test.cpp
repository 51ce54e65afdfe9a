// The main window's own pages: the app scheme's path resolution seen from the page, a reload on a
// route, and the opener's handling of link clicks.
#include <gtest/gtest.h>

#include "harness.hpp"

namespace kestrova::shell::testing {
namespace {

class PagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness_ = Harness::get();
    ASSERT_NE(harness_, nullptr);
  }
  Harness* harness_ = nullptr;
};

TEST_F(PagesTest, EveryPathWithoutAnAssetIsThePage) {
  // The page's module runs after its load has been reported on a busy machine: wait for it.
  EXPECT_EQ(
      wait_for_answer(harness_->main_view(), "return window.__moduleLoaded === true;", "true"),
      "true");
  const Script s = run_script(harness_->main_view(), R"js(
    const get = async (path) => {
      const r = await fetch(path);
      const text = await r.text();
      const page = (text.match(/data-page="(\w+)"/) || [])[1] || (text.includes('__moduleLoaded') ? 'script' : '?');
      return [path, r.status, r.headers.get('content-type'), page];
    };
    return {
      module: window.__moduleLoaded === true,
      styled: getComputedStyle(document.body).backgroundColor,
      answers: await Promise.all(['/', '/present?file=x', '/assets/x.js', '/assets/app.js',
                                  '/guide', '/docs', '/index.html#top'].map(get)),
    };)js");
  ASSERT_TRUE(s.ok) << s.error;
  EXPECT_EQ(s.json, R"js({"module":true,"styled":"rgb(18, 18, 18)","answers":[)js"
                    R"(["/",200,"text/html","index"],)"
                    R"(["/present?file=x",200,"text/html","index"],)"
                    R"(["/assets/x.js",200,"text/html","index"],)"
                    R"(["/assets/app.js",200,"text/javascript","script"],)"
                    R"(["/guide",200,"text/html","guide"],)"
                    R"(["/docs",200,"text/html","docs"],)"
                    R"(["/index.html#top",200,"text/html","index"]]})");
}

TEST_F(PagesTest, AReloadOnARouteShowsThePageWithItsBridge) {
  WebKitWebView* view = harness_->main_view();
  const char* route = "kestrova://localhost/present?file=%2Ftmp%2Fdeck.html";
  webkit_web_view_load_uri(view, route);
  ASSERT_TRUE(wait_loaded(view, route));
  const Script s = run_script(view, R"(
    return [location.pathname, location.search, document.body.dataset.page,
            await window.__KESTROVA_BRIDGE__.invoke('plugin:app|version')];)");
  ASSERT_TRUE(s.ok) << s.error;
  EXPECT_EQ(s.json, R"(["/present","?file=%2Ftmp%2Fdeck.html","index","0.9.3"])");
}

TEST_F(PagesTest, OutsideLinksOpenInTheDesktopsApplication) {
  // Each click is followed by a call through the bridge: calls run in order on the command
  // thread, so once it has answered every address the clicks asked for has been recorded.
  const struct {
    const char* href;
    const char* target;
    const char* init;  // MouseEvent options
    bool page_handles;
    const char* opened;  // null: left to the web view
  } cases[] = {
      {"https://example.com/repo", "_blank", "{}", false, "https://example.com/repo"},
      {"https://example.com/meta", "_blank", "{metaKey: true}", false, nullptr},
      {"https://example.com/alt", "_blank", "{altKey: true}", false, nullptr},
      {"https://example.com/ctrl", "", "{ctrlKey: true}", false, "https://example.com/ctrl"},
      {"http://localhost:9527/audience", "", "{shiftKey: true}", false,
       "http://localhost:9527/audience"},
      {"mailto:team@example.com", "_blank", "{}", false, "mailto:team@example.com"},
      {"tel:+4912345", "_blank", "{}", false, "tel:+4912345"},
      {"file:///etc/passwd", "_blank", "{}", false, nullptr},
      {"https://example.com/handled", "_blank", "{}", true, nullptr},
      {"https://example.com/middle", "_blank", "{button: 1}", false, nullptr},
  };
  WebKitWebView* view = harness_->main_view();
  for (const auto& c : cases) {
    const auto before = harness_->desktop().opened().size();
    std::string script = "const a = document.createElement('a'); a.href = '";
    script += c.href;
    script += "'; a.target = '";
    script += c.target;
    script += "'; a.innerHTML = '<span>link</span>'; document.body.appendChild(a);";
    if (c.page_handles) script += "a.addEventListener('click', e => e.preventDefault());";
    script += "const init = Object.assign({bubbles: true, cancelable: true, button: 0}, ";
    script += c.init;
    script +=
        "); a.firstChild.dispatchEvent(new MouseEvent('click', init)); a.remove();"
        "await window.__KESTROVA_BRIDGE__.invoke('barrier'); return location.protocol;";
    const Script s = run_script(view, script);
    ASSERT_TRUE(s.ok) << s.error;
    EXPECT_EQ(s.json, "\"kestrova:\"") << c.href;  // the window stays on its page
    const auto opened = harness_->desktop().opened();
    if (c.opened) {
      ASSERT_EQ(opened.size(), before + 1) << c.href;
      EXPECT_EQ(opened.back(), c.opened);
    } else {
      EXPECT_EQ(opened.size(), before) << c.href;
    }
  }
}

}  // namespace
}  // namespace kestrova::shell::testing
