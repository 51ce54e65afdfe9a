// WebSocket sessions over real loopback sockets: the handshake, the greeting, the page's reports,
// broadcast order across sessions, and the closing of a session that falls behind.
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/json.hpp>

#include <atomic>
#include <future>
#include <thread>

#include "integration/server/harness.hpp"
#include "util/json.hpp"

namespace kestrova::server::testing {
namespace {

namespace asio = boost::asio;
namespace json = boost::json;

// Builds the exact text of a navigate message as the server sends it, for example navigate(4)
// gives {"type":"navigate","slide":4}. Frames are compared byte for byte, so member order and
// spacing must match what the server writes.
std::string navigate(std::uint64_t n) {
  return R"({"type":"navigate","slide":)" + std::to_string(n) + "}";
}

// Each test gets a fresh temporary folder and a harness that serves the three-slide fixture from
// it. The port that start returns is kept for building raw requests and connecting clients.
class WsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A port of 0 means the server did not come up; the assertion stops the test before anything
    // talks to it.
    port_ = harness_.start(folder_.add_fixture("three-slides.html"));
    ASSERT_NE(port_, 0);
  }

  // Reads the broadcast sender's subscriber count inside a coroutine on the server's own runtime,
  // holding the state lock, and blocks this thread on the future. Each open WebSocket session
  // holds one subscription, so this counts open sessions.
  std::size_t subscribers() {
    return asio::co_spawn(
               harness_.runtime.runtime(),
               [this]() -> asio::awaitable<std::size_t> {
                 co_return (co_await harness_.state->inner.lock())->broadcast_tx.subscriber_count();
               },
               asio::use_future)
        .get();
  }

  // Waits until the number of open sessions is `n`.
  bool wait_subscribers(std::size_t n) {
    // Polls up to 1000 times with 5 ms sleeps, about five seconds plus lock waits. Sessions
    // subscribe and unsubscribe asynchronously after a connect or close, so a single read could
    // race with them.
    for (int i = 0; i < 1000; ++i) {
      if (subscribers() == n) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  // `extra` holds zero or more header lines, each ending in CRLF. The trailing CRLF ends the head.
  // `version` lets one case send HTTP/1.0 instead.
  std::string upgrade_request(const std::string& extra, const std::string& version = "HTTP/1.1") {
    return "GET /ws " + version + "\r\nHost: localhost:" + std::to_string(port_) + "\r\n" + extra +
           "\r\n";
  }

  // Members are destroyed in reverse order, so the harness stops before the folder it serves from
  // is removed.
  TempFolder folder_;
  ServerHarness harness_;
  std::uint16_t port_ = 0;
};

// The first cases each pass the checks before them and fail exactly one, so the expected body
// shows the order: Connection, then Upgrade, then Sec-WebSocket-Key, then version 13. For example,
// "Connection: keep-alive, Upgrade" with "Upgrade: h2c" fails on Upgrade even though the version
// header is also absent. The fifth case passes with "upgrade" and "WebSocket", so those matches
// ignore case.
TEST_F(WsTest, HandshakeChecksInOrder) {
  // With one fixed key, both 101 cases can compare the Sec-WebSocket-Accept header with a single
  // constant, because that header is derived from the key alone.
  const std::string key = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
  const std::string all =
      "Connection: Upgrade\r\nUpgrade: websocket\r\n" + key + "Sec-WebSocket-Version: 13\r\n";
  // `body` is compared only for refusals; for a 101 answer the accept header is checked instead.
  const struct {
    std::string request;
    unsigned status;
    std::string body;
  } cases[] = {
      {upgrade_request(""), 400, "Connection header did not include 'upgrade'"},
      {upgrade_request("Connection: keep-alive\r\n"), 400,
       "Connection header did not include 'upgrade'"},
      {upgrade_request("Connection: Upgrade\r\n"), 400,
       "`Upgrade` header did not include 'websocket'"},
      {upgrade_request("Connection: keep-alive, Upgrade\r\nUpgrade: h2c\r\n" + key), 400,
       "`Upgrade` header did not include 'websocket'"},
      {upgrade_request("Connection: upgrade\r\nUpgrade: WebSocket\r\n"), 400,
       "`Sec-WebSocket-Key` header missing"},
      {upgrade_request("Connection: Upgrade\r\nUpgrade: websocket\r\n" + key), 400,
       "`Sec-WebSocket-Version` header did not include '13'"},
      {upgrade_request("Connection: Upgrade\r\nUpgrade: websocket\r\n" + key +
                       "Sec-WebSocket-Version: 8\r\n"),
       400, "`Sec-WebSocket-Version` header did not include '13'"},
      {upgrade_request(all, "HTTP/1.0"), 426,
       "WebSocket request couldn't be upgraded since no upgrade state was present"},
      {upgrade_request(all + "Origin: https://evil.example\r\n"), 403, "Origin not allowed"},
      {upgrade_request(all + "Origin: null\r\n"), 403, "Origin not allowed"},
      {"POST /ws HTTP/1.1\r\nHost: localhost:" + std::to_string(port_) + "\r\n" + all + "\r\n", 405,
       ""},
      {"GET /ws HTTP/1.1\r\nHost: attacker.example:" + std::to_string(port_) + "\r\n" + all +
           "\r\n",
       403, "Host not allowed"},
      {upgrade_request(all + "Origin: http://localhost:" + std::to_string(port_) + "\r\n"), 101,
       ""},
      {upgrade_request(all), 101, ""},
  };
  // The requests are built as text without a WebSocket client, so even a refused handshake returns
  // a readable status and body. An Origin naming the server's own localhost port is admitted, as
  // is no Origin at all; "null" is refused.
  for (const auto& c : cases) {
    const Reply r = raw_request(port_, c.request);
    EXPECT_EQ(r.status, c.status) << c.request;
    if (c.status != 101) {
      EXPECT_EQ(r.body, c.body) << c.request;
    } else {
      EXPECT_EQ(r.headers[boost::beast::http::field::sec_websocket_accept],
                "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
    }
  }
  // An admitted origin other than the server's own (the presenter view) may connect.
  EXPECT_TRUE(WsClient::connect(port_, {.origin = "kestrova://localhost"}));
}

TEST_F(WsTest, GreetingCarriesTheCurrentSlideAndComesFirst) {
  auto first = WsClient::connect(port_);
  ASSERT_TRUE(first);
  // The greeting is the first frame a session receives and names the current slide, which is 0
  // before any navigation.
  EXPECT_EQ(first->next(), navigate(0));
  // navigate_slide is broadcast to every open session, so the first page receives slide 4 as an
  // ordinary frame.
  ASSERT_TRUE(harness_.call("navigate_slide", R"({"index":4})").ok);
  EXPECT_EQ(first->next(), navigate(4));
  auto second = WsClient::connect(port_);
  ASSERT_TRUE(second);
  // A session opened after the navigation is greeted with slide 4, and it does not also receive
  // the earlier broadcast as a separate frame.
  EXPECT_EQ(second->next(), navigate(4));
  ASSERT_TRUE(harness_.call("broadcast_cursor", R"({"x":0.25,"y":1,"visible":true})").ok);
  // The cursor message keeps x and y as the call gave them: 0.25 stays a fraction and 1 stays an
  // integer in the text.
  const std::string cursor = R"({"type":"cursor","x":0.25,"y":1,"visible":true})";
  EXPECT_EQ(first->next(), cursor);
  EXPECT_EQ(second->next(), cursor);
  // Nothing sent before a session subscribed ever reaches it.
  EXPECT_EQ(second->next(100ms), std::nullopt);
}

TEST_F(WsTest, PageReportsChangeTheSession) {
  auto a = WsClient::connect(port_);
  auto b = WsClient::connect(port_);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->next(), navigate(0));
  EXPECT_EQ(b->next(), navigate(0));

  // Accepted and stored without being broadcast; the state read at the end still shows 7 after the
  // count-less report that follows.
  a->send_text(R"({"type":"slideCount","count":7})");
  a->send_text(R"({"type":"slideCount"})");                    // no count: ignored
  a->send_text(R"({"type":"viewport","width":3840})");         // no height: ignored
  a->send_text(R"({"type":"navigate","slide":-1})");           // unreadable
  a->send_text(R"({"type":"navigate","slide":1.5})");          // unreadable
  a->send_text(R"({"type":"navigate","slide":1,"slide":2})");  // repeated key: unreadable
  a->send_text("not json");
  a->send_binary(R"({"type":"navigate","slide":5})");  // binary frames are skipped
  a->send_text(R"({"type":"unknown","slide":6})");
  // An extra unknown member does not make the report unreadable, so this one becomes the single
  // audience-viewport event and the stored viewport.
  a->send_text(R"({"type":"viewport","width":3840,"height":2160,"extra":true})");
  // A repeated unknown member is tolerated, unlike a repeated "slide", so this navigation to 205
  // is applied.
  a->send_text(R"({"type":"navigate","slide":205,"x":1,"x":2})");  // repeated unknown member
  a->send_text(R"({"type":"navigate","slide":99})");
  // The sender receives its own navigations too; nothing else came before them.
  for (std::uint64_t slide : {205, 99}) {
    EXPECT_EQ(a->next(), navigate(slide));
    EXPECT_EQ(b->next(), navigate(slide));
  }

  // The current slide is 99, the last accepted navigation; the slide count is 7 from the first
  // report.
  const json::value state = harness_.state_of();
  EXPECT_EQ(util::to_json(state), R"({"current_slide":99,"slide_count":7})");
  const auto events = harness_.shell.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].first, "audience-viewport");
  // The event payload lists width then height.
  EXPECT_EQ(events[0].second, "[3840,2160]");
  // audience_viewport is read under the same state lock the session writes it under, on the
  // server's runtime.
  auto viewport =
      asio::co_spawn(
          harness_.runtime.runtime(),
          [this]() -> asio::awaitable<std::optional<std::pair<std::uint32_t, std::uint32_t>>> {
            co_return (co_await harness_.state->inner.lock())->audience_viewport;
          },
          asio::use_future)
          .get();
  ASSERT_TRUE(viewport);
  EXPECT_EQ(*viewport, std::make_pair(3840u, 2160u));
}

TEST_F(WsTest, EverySessionReceivesBroadcastsInTheSameOrder) {
  // 8 sessions and 4 threads of 40 calls each. Even calls send a cursor and odd calls a draw move,
  // both with x = sender and y = call number, so every frame tells who sent it and at which
  // position.
  constexpr int kSessions = 8;
  constexpr int kSenders = 4;
  constexpr int kPerSender = 40;
  std::vector<std::unique_ptr<WsClient>> clients;
  for (int i = 0; i < kSessions; ++i) {
    clients.push_back(WsClient::connect(port_));
    ASSERT_TRUE(clients.back());
    // The greeting is consumed here, so the reads below see only broadcasts.
    EXPECT_EQ(clients.back()->next(), navigate(0));
  }
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s) {
    senders.emplace_back([&, s] {
      for (int n = 0; n < kPerSender; ++n) {
        if (n % 2 == 0) {
          harness_.call("broadcast_cursor", R"({"x":)" + std::to_string(s) + R"(,"y":)" +
                                                std::to_string(n) + R"(,"visible":true})");
        } else {
          harness_.call("broadcast_draw",
                        util::to_json(json::object{
                            {"msg", R"({"type":"draw","action":"move","x":)" + std::to_string(s) +
                                        R"(,"y":)" + std::to_string(n) + "}"}}));
        }
      }
    });
  }
  // Every call has returned before reading starts, so each session must hold 4 × 40 = 160 frames.
  for (auto& t : senders) t.join();
  std::vector<std::vector<std::string>> got(kSessions);
  for (int i = 0; i < kSessions; ++i) {
    for (int n = 0; n < kSenders * kPerSender; ++n) {
      auto f = clients[i]->next();
      ASSERT_TRUE(f) << "session " << i << " frame " << n;
      got[i].push_back(*f);
    }
  }
  // All sessions must hold the same sequence, which means there is one broadcast order shared by
  // every subscriber.
  for (int i = 1; i < kSessions; ++i) EXPECT_EQ(got[i], got[0]) << "session " << i;
  // Each sender's messages keep their own order.
  for (int s = 0; s < kSenders; ++s) {
    // Filtering session 0's frames by x == s must give y = 0, 1, … 39 with no gap. Ending at 39
    // shows none were missing at the end.
    int last = -1;
    for (const auto& text : got[0]) {
      auto v = util::parse_json(text);
      ASSERT_TRUE(v);
      if (v->as_object().at("x").to_number<int>() != s) continue;
      const int n = v->as_object().at("y").to_number<int>();
      EXPECT_EQ(n, last + 1);
      last = n;
    }
    EXPECT_EQ(last, kPerSender - 1);
  }
}

// The presenter view fires its drawing commands without waiting for their answers: a stroke's
// start must not overtake its moves. Calls made back to back from one thread reach every page in
// call order, for the drawing commands alone and mixed with the cursor and navigation.
TEST_F(WsTest, CommandsCalledBackToBackReachEveryPageInCallOrder) {
  // 1500 calls, checked in each of two scenarios on three fresh pages.
  constexpr int kCalls = 1500;
  constexpr int kPages = 3;
  // Which command carries call number `n`; its sequence number travels in the message.
  const struct {
    const char* name;
    int kinds;  // 1: broadcast_draw only; 3: draw, cursor and navigate in turn
  } scenarios[] = {{"draw only", 1}, {"draw, cursor and navigate", 3}};
  // Order is under test here, not the limit on how far a page may fall behind: room for every call.
  asio::co_spawn(
      harness_.runtime.runtime(),
      [this]() -> asio::awaitable<void> {
        (co_await harness_.state->inner.lock())->broadcast_tx = BroadcastSender(kCalls);
      },
      asio::use_future)
      .get();
  // The sender installed above has room for kCalls messages, and pages connect only after it is in
  // place, so a page that sits unread during the calls is never closed for falling behind.
  for (const auto& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    std::vector<std::unique_ptr<WsClient>> pages;
    for (int i = 0; i < kPages; ++i) {
      pages.push_back(WsClient::connect(port_));
      ASSERT_TRUE(pages.back());
      // Skips the greeting, so the first frame read below carries call 0.
      ASSERT_TRUE(pages.back()->next());  // the greeting
    }
    std::vector<std::future<ipc::Answer>> answers;
    // All calls are issued from this one thread without waiting for answers. The call number is
    // carried as draw "seq", cursor "x" or navigate index, chosen by n % kinds. With kinds 3, call
    // 4 is a cursor (4 % 3 = 1) carrying x = 4, and call 5 navigates to slide 5.
    for (int n = 0; n < kCalls; ++n) {
      const std::string seq = std::to_string(n);
      switch (n % scenario.kinds) {
        case 0:
          answers.push_back(harness_.call_without_waiting(
              "broadcast_draw",
              util::to_json(
                  json::object{{"msg", R"({"type":"draw","action":"move","x":0.5,"y":0.5,"seq":)" +
                                           seq + "}"}})));
          break;
        case 1:
          answers.push_back(harness_.call_without_waiting(
              "broadcast_cursor", R"({"x":)" + seq + R"(,"y":0,"visible":true})"));
          break;
        default:
          answers.push_back(
              harness_.call_without_waiting("navigate_slide", R"({"index":)" + seq + "}"));
      }
    }
    for (auto& a : answers) {
      // Every answer must be ready within 30 s and succeed before any page is read.
      ASSERT_EQ(a.wait_for(30s), std::future_status::ready);
      EXPECT_TRUE(a.get().ok);
    }
    for (int page = 0; page < kPages; ++page) {
      std::vector<int> order;
      for (int n = 0; n < kCalls; ++n) {
        auto f = pages[page]->next();
        ASSERT_TRUE(f) << "page " << page << " frame " << n;
        auto v = util::parse_json(*f);
        ASSERT_TRUE(v) << *f;
        const json::object& o = v->as_object();
        const std::string_view type = o.at("type").as_string();
        // Picks the member that carries the call number for each message type.
        const char* key = type == "draw" ? "seq" : type == "cursor" ? "x" : "slide";
        order.push_back(o.at(key).to_number<int>());
      }
      // Counts how far order[n] == n holds. The count reaches kCalls only if every frame arrived
      // in call order; otherwise the message names the first frame out of place.
      int n = 0;
      while (n < kCalls && order[n] == n) ++n;
      EXPECT_EQ(n, kCalls) << "page " << page << ": frame " << n << " carries call " << order[n];
    }
  }
}

// Pages connect while the presenter navigates: each is greeted with one slide and then receives
// exactly every later navigation, none missing, none repeated.
TEST_F(WsTest, GreetingUnderAStormOfConnectionsAndNavigation) {
  // 40 clients connect while 300 navigations run.
  constexpr int kClients = 40;
  constexpr std::uint64_t kLast = 300;
  std::atomic<bool> go{false};
  std::vector<std::future<std::vector<std::uint64_t>>> results;
  for (int i = 0; i < kClients; ++i) {
    // Each thread spins until `go`, then waits i × 150 µs (0 to 5.85 ms) before connecting, so
    // connections land while navigation is under way.
    results.push_back(std::async(std::launch::async, [&, i] {
      while (!go) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::microseconds(i * 150));
      std::vector<std::uint64_t> slides;
      auto client = WsClient::connect(port_);
      // A failed connect returns an empty list, which the check below reports.
      if (!client) return slides;
      for (;;) {
        auto f = client->next();
        if (!f) break;
        auto v = util::parse_json(*f);
        // Reading stops on a timeout, an unparsable frame or any message other than navigate.
        if (!v || v->as_object().at("type").as_string() != "navigate") break;
        slides.push_back(v->as_object().at("slide").to_number<std::uint64_t>());
        if (slides.back() == kLast) break;
      }
      return slides;
    }));
  }
  go = true;
  for (std::uint64_t n = 1; n <= kLast; ++n) {
    ASSERT_TRUE(harness_.call("navigate_slide", R"({"index":)" + std::to_string(n) + "}").ok);
  }
  for (int i = 0; i < kClients; ++i) {
    const auto slides = results[i].get();
    // The list must end at 300 and rise by exactly one from the greeting. For example, a greeting
    // of 17 must be followed by 18 through 300; a gap or a repeat fails.
    ASSERT_FALSE(slides.empty()) << "client " << i;
    ASSERT_EQ(slides.back(), kLast) << "client " << i;
    for (std::size_t k = 1; k < slides.size(); ++k) {
      ASSERT_EQ(slides[k], slides[k - 1] + 1)
          << "client " << i << " after its greeting " << slides[0];
    }
  }
}

TEST_F(WsTest, SessionFallingBehindIsClosedWhileOthersGoOn) {
  auto fast = WsClient::connect(port_);
  // This client never reads, and its 4096-byte receive buffer makes its side of the connection
  // back up soon.
  auto stalled = WsClient::connect(port_, {.reading = false, .receive_buffer = 4096});
  ASSERT_TRUE(fast && stalled);
  EXPECT_EQ(fast->next(), navigate(0));
  // The stalled client cannot prove its session with a greeting, so the subscriber count confirms
  // both sessions.
  ASSERT_TRUE(wait_subscribers(2));
  // Each draw message carries a 2000-byte pad and n, the running count of messages sent, so frames
  // are large and numbered.
  const std::string pad(2000, 'p');
  std::size_t sent = 0;
  auto send_batch = [&](int n) {
    for (int i = 0; i < n; ++i, ++sent) {
      json::object args{{"msg", R"({"type":"draw","action":"pad","n":)" + std::to_string(sent) +
                                    R"(,"pad":")" + pad + "\"}"}};
      ASSERT_TRUE(harness_.call("broadcast_draw", util::to_json(args)).ok);
    }
  };
  std::vector<std::string> fast_got;
  // Send in batches the fast page keeps up with, until the stalled session has been closed (its
  // subscription is gone). Loopback buffers hold a few megabytes, so this takes a few thousand.
  while (subscribers() == 2 && sent < 100000) {
    send_batch(100);
    while (fast_got.size() < sent) {
      auto f = fast->next();
      ASSERT_TRUE(f) << "the page that keeps up lost its session";
      fast_got.push_back(*f);
    }
  }
  ASSERT_TRUE(wait_subscribers(1)) << "the stalled session was never closed";
  // Ten more messages after the close must still reach the page that keeps up.
  send_batch(10);
  while (fast_got.size() < sent) {
    auto f = fast->next();
    ASSERT_TRUE(f);
    fast_got.push_back(*f);
  }
  for (std::size_t i = 0; i < fast_got.size(); ++i) {
    // The trailing comma keeps n 1 from matching inside 10 or 100, so this checks that every frame
    // arrived, in order.
    ASSERT_NE(fast_got[i].find(R"("n":)" + std::to_string(i) + ","), std::string::npos) << i;
  }
  // The stalled page finds its connection closed once it reads again...
  stalled->resume_reading();
  // Once the stalled client reads again, it must see the connection closed within 20 s.
  EXPECT_TRUE(stalled->wait_closed(20s));
  // The stalled client cannot have received more frames than were sent.
  EXPECT_LT(stalled->received(), sent + 1);
  // ...and reconnecting greets it with the current slide.
  ASSERT_TRUE(harness_.call("navigate_slide", R"({"index":2})").ok);
  auto again = WsClient::connect(port_);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->next(), navigate(2));
}

TEST_F(WsTest, ClosingAPageEndsOnlyItsSession) {
  auto stays = WsClient::connect(port_);
  auto leaves = WsClient::connect(port_);
  ASSERT_TRUE(stays && leaves);
  ASSERT_TRUE(wait_subscribers(2));
  // Destroying the client closes its connection, which drops one subscription.
  leaves.reset();
  ASSERT_TRUE(wait_subscribers(1));
  // The remaining session's greeting is still its first unread frame.
  EXPECT_EQ(stays->next(), navigate(0));
  ASSERT_TRUE(harness_.call("broadcast_cursor", R"({"x":0.5,"y":0.5,"visible":false})").ok);
  // With visible false, x and y are left out of the cursor message.
  EXPECT_EQ(stays->next(), R"({"type":"cursor","visible":false})");
}

// Stopping ends only the listener: an open session keeps receiving, and gets the reload of the
// next start before that server is listening.
TEST_F(WsTest, SessionOutlivesStopAndReceivesTheNextReload) {
  auto page = WsClient::connect(port_);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->next(), navigate(0));
  // After the stop, broadcasts still reach the open page, and its own navigate report is still
  // applied and echoed back.
  ASSERT_TRUE(harness_.call("stop_presentation").ok);
  ASSERT_TRUE(
      harness_.call("broadcast_draw", R"({"msg":"{\"type\":\"draw\",\"action\":\"clear\"}"})").ok);
  EXPECT_EQ(page->next(), R"({"type":"draw","action":"clear"})");
  page->send_text(R"({"type":"navigate","slide":1})");
  EXPECT_EQ(page->next(), navigate(1));
  // The restart serves another file on the same port, so the returned port must equal the old one.
  const std::uint16_t again =
      harness_.start(folder_.add_fixture("three-slides.html", "b.html"), port_);
  EXPECT_EQ(again, port_);
  // The open session receives the reload, which comes from the new start.
  EXPECT_EQ(page->next(), R"({"type":"reload"})");
  // The restart resets the state: slide 0, and a count of 3 from the served deck.
  EXPECT_EQ(util::to_json(harness_.state_of()), R"({"current_slide":0,"slide_count":3})");
}

}  // namespace
}  // namespace kestrova::server::testing
