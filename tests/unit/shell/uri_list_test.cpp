#include <gtest/gtest.h>

#include "shell/uri_list.hpp"

namespace kestrova::shell {
namespace {

using Paths = std::vector<std::string>;

TEST(PathsFromUriList, Table) {
  const struct {
    const char* list;
    Paths paths;
  } cases[] = {
      {"file:///home/me/talk.html\r\n", {"/home/me/talk.html"}},
      {"file:///home/me/My%20Deck.html\r\nfile:///tmp/b.htm\r\n",
       {"/home/me/My Deck.html", "/tmp/b.htm"}},
      {"file://localhost/srv/a.html", {"/srv/a.html"}},                   // no final line break
      {"FILE:///x/%C3%A9t%C3%A9.html\n", {"/x/\xc3\xa9t\xc3\xa9.html"}},  // LF only, UTF-8
      {"# a comment\r\nfile:///a.html\r\n\r\n", {"/a.html"}},
      {"https://example.com/deck.html\r\nfile:///b.html\r\n", {"/b.html"}},
      {"file://otherhost/share/a.html\r\n", {}},  // not a local file
      {"file:relative/a.html\r\n", {}},
      {"file:///a%2", {}},        // cut-off escape
      {"file:///a%zz.html", {}},  // malformed escape
      {"file:///a%00b", {}},      // NUL never names a file
      {"file:///a.html?x=1#f", {"/a.html"}},
      {"file:///a%3Fb.html", {"/a?b.html"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(paths_from_uri_list(c.list), c.paths) << c.list;
}

}  // namespace
}  // namespace kestrova::shell
