#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include "http/agent.hpp"
#include "http/client.hpp"
#include "http/proxy.hpp"
#include "loopback_server.hpp"

namespace kestrova::http {
namespace {

using test::LoopbackServer;
using test::Reply;
using test::SeenRequest;

TEST(ProxyAddress, AcceptsProxyUrlsAndBareHosts) {
  const struct {
    const char* value;
    const char* address;  // nullptr: not a proxy address
  } cases[] = {
      {"proxy.local:3128", "http://proxy.local:3128"},
      {"proxy.local", "http://proxy.local"},
      {"http://proxy.local:3128", "http://proxy.local:3128"},
      {"http://proxy.local:3128/", "http://proxy.local:3128/"},
      {"HTTPS://proxy.local:443", "HTTPS://proxy.local:443"},
      {"socks5h://127.0.0.1:1080", "socks5h://127.0.0.1:1080"},
      {"socks4a://127.0.0.1:1080", "socks4a://127.0.0.1:1080"},
      {"http://user:pass@proxy.local:8080", "http://user:pass@proxy.local:8080"},
      {"http://[::1]:3128", "http://[::1]:3128"},
      {"", nullptr},
      {"ftp://proxy.local:21", nullptr},
      {"file:///tmp/proxy", nullptr},
      {"http://", nullptr},
      {"http://proxy.local:99999", nullptr},
      {"proxy with spaces:80", nullptr},
      {"http://proxy.local:80x", nullptr},
      {"http://proxy.local:1:2", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const auto address = proxy_address(c.value);
    if (c.address == nullptr) {
      EXPECT_FALSE(address) << *address;
    } else {
      ASSERT_TRUE(address);
      EXPECT_EQ(*address, c.address);
    }
  }
}

TEST(ChooseProxy, FirstValidVariableInOrderWins) {
  const struct {
    Environment environment;
    const char* proxy;
  } cases[] = {
      {{}, ""},
      {{{"HTTPS_PROXY", "http://s:1"}}, "http://s:1"},
      {{{"ALL_PROXY", "http://a:1"}, {"HTTPS_PROXY", "http://s:1"}}, "http://a:1"},
      {{{"all_proxy", "http://a:2"}, {"HTTPS_PROXY", "http://s:1"}}, "http://a:2"},
      {{{"ALL_PROXY", "http://a:1"}, {"all_proxy", "http://a:2"}}, "http://a:1"},
      {{{"HTTPS_PROXY", "http://s:1"}, {"https_proxy", "http://s:2"}, {"HTTP_PROXY", "http://h:1"}},
       "http://s:1"},
      {{{"https_proxy", "http://s:2"}, {"HTTP_PROXY", "http://h:1"}}, "http://s:2"},
      {{{"HTTP_PROXY", "http://h:1"}, {"http_proxy", "http://h:2"}}, "http://h:1"},
      {{{"http_proxy", "http://h:2"}}, "http://h:2"},
      // Variables without a valid address are passed over.
      {{{"ALL_PROXY", ""}, {"HTTPS_PROXY", "http://s:1"}}, "http://s:1"},
      {{{"ALL_PROXY", "ftp://a:21"}, {"https_proxy", "http://s:2"}}, "http://s:2"},
      {{{"ALL_PROXY", "http://"}, {"all_proxy", "bad value"}}, ""},
      // Names are matched exactly.
      {{{"All_Proxy", "http://a:1"}, {"Http_Proxy", "http://h:1"}}, ""},
  };
  for (const auto& c : cases) {
    const ProxyChoice choice = choose_proxy(c.environment);
    EXPECT_EQ(choice.proxy, c.proxy);
  }
}

TEST(ChooseProxy, BypassListJoinsBothVariables) {
  const struct {
    Environment environment;
    const char* no_proxy;
  } cases[] = {
      {{{"HTTP_PROXY", "http://h:1"}}, ""},
      {{{"HTTP_PROXY", "http://h:1"}, {"NO_PROXY", "a.example, .b.example"}},
       "a.example,.b.example"},
      {{{"HTTP_PROXY", "http://h:1"}, {"no_proxy", "c.example"}}, "c.example"},
      {{{"HTTP_PROXY", "http://h:1"}, {"NO_PROXY", "a,,b"}, {"no_proxy", " c "}}, "a,b,c"},
      {{{"HTTP_PROXY", "http://h:1"}, {"NO_PROXY", "a"}, {"no_proxy", "b,*"}}, "*"},
      // Without a proxy there is nothing to bypass.
      {{{"NO_PROXY", "a"}}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_proxy(c.environment).no_proxy, c.no_proxy);
}

// A proxy that answers every request itself, and an origin server behind it.
class ThroughProxy : public ::testing::Test {
 protected:
  static Reply as_proxy(const SeenRequest& request) {
    if (request.method == "CONNECT") return {502, {}, ""};
    return {200, {}, "via proxy"};
  }
  static Reply as_origin(const SeenRequest&) { return {200, {}, "direct"}; }

  std::string fetch(const Environment& environment, const std::string& url) {
    Client client{ClientSettings{.proxy = choose_proxy(environment)}};
    const auto response = client.get(url);
    if (!response) return "failed: " + response.error().text;
    return *response->body;
  }

  LoopbackServer proxy{as_proxy};
  LoopbackServer other_proxy{as_proxy};
  LoopbackServer origin{as_origin};
};

TEST_F(ThroughProxy, HttpsProxyCarriesPlainHttpRequests) {
  EXPECT_EQ(fetch({{"HTTPS_PROXY", proxy.url("")}}, "http://deck.invalid/talk.html"), "via proxy");
  const auto seen = proxy.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].target, "http://deck.invalid/talk.html");
  EXPECT_EQ(seen[0].host, "deck.invalid");
}

TEST_F(ThroughProxy, TheEarlierVariableWins) {
  const struct {
    Environment environment;
    const LoopbackServer* expected;
  } cases[] = {
      {{{"ALL_PROXY", other_proxy.url("")}, {"HTTPS_PROXY", proxy.url("")}}, &other_proxy},
      {{{"all_proxy", other_proxy.url("")}, {"HTTPS_PROXY", proxy.url("")}}, &other_proxy},
      {{{"https_proxy", other_proxy.url("")}, {"HTTP_PROXY", proxy.url("")}}, &other_proxy},
      {{{"ALL_PROXY", "not a proxy"}, {"http_proxy", proxy.url("")}}, &proxy},
  };
  for (const auto& c : cases) {
    const std::size_t before = c.expected->requests().size();
    EXPECT_EQ(fetch(c.environment, "http://deck.invalid/"), "via proxy");
    EXPECT_EQ(c.expected->requests().size(), before + 1);
  }
  EXPECT_EQ(proxy.requests().size() + other_proxy.requests().size(), std::size(cases));
}

TEST_F(ThroughProxy, HttpsAddressesTunnelThroughTheProxy) {
  const std::string result = fetch({{"HTTPS_PROXY", proxy.url("")}}, "https://deck.invalid/a.html");
  EXPECT_TRUE(result.starts_with("failed: ")) << result;  // the proxy refuses the tunnel
  const auto seen = proxy.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "CONNECT");
  EXPECT_EQ(seen[0].target, "deck.invalid:443");
}

TEST_F(ThroughProxy, ListedHostsBypassTheProxy) {
  const std::string url = origin.url("/deck.html");
  EXPECT_EQ(fetch({{"HTTPS_PROXY", proxy.url("")}}, url), "via proxy");
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].target, url);

  EXPECT_EQ(fetch({{"HTTPS_PROXY", proxy.url("")}, {"NO_PROXY", "127.0.0.1"}}, url), "direct");
  EXPECT_EQ(fetch({{"HTTPS_PROXY", proxy.url("")}, {"no_proxy", "other.example, 127.0.0.1"}}, url),
            "direct");
  EXPECT_EQ(fetch({{"ALL_PROXY", proxy.url("")}, {"no_proxy", "*"}}, url), "direct");
  EXPECT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(origin.requests().size(), 3u);
}

// The client alone decides: libcurl must not apply the process's proxy variables by itself.
TEST_F(ThroughProxy, ProcessEnvironmentIsNotReadByRequests) {
  ::setenv("ALL_PROXY", proxy.url("").c_str(), 1);
  ::setenv("http_proxy", proxy.url("").c_str(), 1);
  const std::string direct = fetch({}, origin.url("/"));
  // And a chosen proxy is not bypassed by the process's own list.
  ::setenv("no_proxy", "127.0.0.1", 1);
  ::setenv("NO_PROXY", "127.0.0.1", 1);
  const std::string proxied = fetch({{"HTTP_PROXY", other_proxy.url("")}}, origin.url("/"));
  for (const char* name : {"ALL_PROXY", "http_proxy", "no_proxy", "NO_PROXY"}) ::unsetenv(name);

  EXPECT_EQ(direct, "direct");
  EXPECT_EQ(proxied, "via proxy");
  EXPECT_EQ(proxy.requests().size(), 0u);
  EXPECT_EQ(other_proxy.requests().size(), 1u);
}

// In a process of its own: the proxy of the first use applies, and every thread gets one client.
int use_agent_in_fresh_process() {
  LoopbackServer proxy{[](const SeenRequest&) { return Reply{200, {}, "via proxy"}; }};
  ::setenv("HTTPS_PROXY", proxy.url("").c_str(), 1);
  ::unsetenv("ALL_PROXY");
  ::unsetenv("all_proxy");
  std::vector<std::shared_ptr<Client>> agents(8);
  std::vector<std::thread> threads;
  for (auto& agent : agents) threads.emplace_back([&agent] { agent = AGENT(); });
  for (auto& thread : threads) thread.join();
  ::unsetenv("HTTPS_PROXY");  // too late to matter
  bool same = agents[0] != nullptr;
  for (const auto& agent : agents) same = same && agent == agents[0];
  const auto response = AGENT()->get("http://deck.invalid/");
  const bool proxied = response && response->body && *response->body == "via proxy";
  return same && proxied ? 0 : 1;
}

// The shared client reads the environment once, when it is first used; a child process gives
// this test a client of its own.
TEST(Agent, IsCreatedOnceWithTheEnvironmentOfItsFirstUse) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::_Exit(use_agent_in_fresh_process()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kestrova::http
