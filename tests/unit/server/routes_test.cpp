// The route table of the local server.
#include <gtest/gtest.h>

#include <boost/beast/http/verb.hpp>

#include "server/routes.hpp"

namespace kestrova::server {
namespace {

namespace http = boost::beast::http;

// Pins the exact-match route table. match_route maps a request path to a Route and, for slide and
// slides, passes the rest of the path as a parameter. route_takes says which HTTP verbs a route
// accepts. No normalising is done, so trailing slashes, doubled slashes, dot segments and case
// changes all fail to match. The parameter is passed on raw: percent escapes stay encoded, and a
// slides parameter may start with a slash.
TEST(RoutesTest, MatchingIsExact) {
  const struct {
    const char* path;
    std::optional<Route> route;
    const char* param;
  } cases[] = {
      {"/", Route::presentation, ""},
      {"/presentation", Route::presentation, ""},
      {"/audience", Route::audience, ""},
      {"/slide/3", Route::slide, "3"},
      {"/slide/abc", Route::slide, "abc"},
      {"/ws", Route::ws, ""},
      {"/slides/assets/a%20b.png", Route::slides, "assets/a%20b.png"},
      {"/slides//etc/passwd", Route::slides, "/etc/passwd"},
      {"/image-manifest", Route::image_manifest, ""},
      {"/upload-image", Route::upload_image, ""},
      {"/presentation/", std::nullopt, ""},
      {"/audience/", std::nullopt, ""},
      {"/slide/", std::nullopt, ""},
      {"/slide/1/2", std::nullopt, ""},
      {"/slides", std::nullopt, ""},
      {"//", std::nullopt, ""},
      {"/./audience", std::nullopt, ""},
      {"/WS", std::nullopt, ""},
      {"", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    auto m = match_route(c.path);
    ASSERT_EQ(m.has_value(), c.route.has_value()) << c.path;
    if (!m) continue;
    EXPECT_EQ(m->route, *c.route) << c.path;
    EXPECT_EQ(m->param, c.param) << c.path;
  }
  // Verb checks are made per route and are kept separate from path matching.
  EXPECT_TRUE(route_takes(Route::presentation, http::verb::head));
  EXPECT_FALSE(route_takes(Route::presentation, http::verb::post));
  EXPECT_TRUE(route_takes(Route::upload_image, http::verb::post));
  EXPECT_FALSE(route_takes(Route::upload_image, http::verb::get));
}

}  // namespace
}  // namespace kestrova::server
