// The shared client's time limits: taken from the environment (so that tests need not wait for the
// defaults), a request to a server that accepts and never answers ends, and a slow response that
// keeps moving is read to its end.
#include <gtest/gtest.h>

#include <string>

#include "http/agent.hpp"
#include "http/client.hpp"
#include "loopback_server.hpp"

namespace kestrova::http {
namespace {

using namespace std::chrono_literals;
using test::LoopbackServer;
using test::Reply;
using test::SeenRequest;

TEST(AgentSettings, TimeLimitsComeFromTheEnvironment) {
  const ClientSettings defaults;
  const struct {
    Environment environment;
    std::chrono::seconds connect;
    std::chrono::seconds stall;
  } cases[] = {
      {{}, defaults.connect_timeout, defaults.stall_time},
      {{{kConnectTimeoutVariable, "1"}, {kStallTimeVariable, "2"}}, 1s, 2s},
      {{{kStallTimeVariable, "3600"}}, defaults.connect_timeout, 3600s},
      // Anything but a whole number of seconds from 1 to 3600 keeps the default.
      {{{kConnectTimeoutVariable, "0"}, {kStallTimeVariable, "3601"}},
       defaults.connect_timeout,
       defaults.stall_time},
      {{{kConnectTimeoutVariable, "-5"}, {kStallTimeVariable, "1.5"}},
       defaults.connect_timeout,
       defaults.stall_time},
      {{{kConnectTimeoutVariable, ""}, {kStallTimeVariable, " 2"}},
       defaults.connect_timeout,
       defaults.stall_time},
      {{{kConnectTimeoutVariable, "2s"}, {kStallTimeVariable, "ten"}},
       defaults.connect_timeout,
       defaults.stall_time},
  };
  for (const auto& c : cases) {
    const ClientSettings settings = agent_settings(c.environment);
    EXPECT_EQ(settings.connect_timeout, c.connect);
    EXPECT_EQ(settings.stall_time, c.stall);
  }
  EXPECT_EQ(agent_settings({{"HTTPS_PROXY", "http://127.0.0.1:3128"}}).proxy.proxy,
            "http://127.0.0.1:3128");
}

Reply silent(const SeenRequest&) {
  return {.stall = Reply::Stall::before_head};
}

// The way the update check and the skill's version reach their https hosts through a proxy:
// the tunnel is asked for and never granted.
TEST(TimeLimits, AProxyThatNeverAnswersEndsTheRequestAtTheConnectTimeout) {
  LoopbackServer proxy{silent};
  Client client{agent_settings({{"HTTPS_PROXY", proxy.url("")}, {kConnectTimeoutVariable, "1"}})};
  const auto response = client.get("https://updates.invalid/latest.json");
  ASSERT_FALSE(response);
  EXPECT_NE(response.error().text.find("timeout"), std::string::npos) << response.error().text;
  const auto seen = proxy.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "CONNECT");
  EXPECT_EQ(seen[0].target, "updates.invalid:443");
}

TEST(TimeLimits, AServerThatNeverAnswersEndsTheRequestAtTheStallTime) {
  LoopbackServer server{silent};
  Client client{agent_settings({{kStallTimeVariable, "1"}})};
  const auto response = client.get(server.url("/deck.html"));
  ASSERT_FALSE(response);
  EXPECT_NE(response.error().text.find("too slow"), std::string::npos) << response.error().text;
  EXPECT_EQ(server.requests().size(), 1u);
}

// Eight pieces 600 ms apart: the whole body takes longer than the stall time, no pause does.
TEST(TimeLimits, ASlowResponseThatKeepsMovingIsReadToItsEnd) {
  const std::string body(8000, 'x');
  LoopbackServer server{[&](const SeenRequest&) { return Reply{.body = body, .pace = 600ms}; }};
  Client client{agent_settings({{kStallTimeVariable, "3"}})};
  const auto response = client.get(server.url("/deck.html"));
  ASSERT_TRUE(response) << response.error().text;
  ASSERT_TRUE(response->body) << response->body.error().text;
  EXPECT_EQ(*response->body, body);
}

}  // namespace
}  // namespace kestrova::http
