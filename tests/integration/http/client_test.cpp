/*
 * Tests the HTTP client against a LoopbackServer in the same process. Its route() answers fixed
 * statuses, redirect chains, odd headers, a large body, an echo of the user agent and two stalling
 * replies. Each test checks both sides: what the client returned, and what reached the server as
 * counted by requests() and connections(). RecordingSink stands in for a body consumer, so a test
 * can see whether the client offered the head and how many writes it made. The tests cover scheme
 * limits, body limits, sink refusals and exceptions, unusable addresses, connection reuse,
 * close-on-exec, concurrency, stalls and certificate checks.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "http/client.hpp"
#include "loopback_server.hpp"

namespace kestrova::http {
namespace {

using test::LoopbackServer;
using test::Reply;
using test::SeenRequest;

std::string big_body() {
  std::string body;
  // Appends "0,", "1,", "2," and so on until the body holds at least 100000 bytes, giving the same
  // text on every call.
  for (int i = 0; body.size() < 100000; ++i) body += std::to_string(i) + ",";
  return body;
}

// The routes every test here talks to.
Reply route(const SeenRequest& request) {
  const std::string& path = request.target;
  if (path == "/ok") return {200, {{"Content-Type", "text/html"}}, "<p>hello</p>"};
  if (path.starts_with("/status/")) {
    // 8 is the length of "/status/", so "/status/418" answers 418.
    const unsigned status = std::stoul(path.substr(8));
    // 204 and 304 get an empty body; every other status gets a "page N" body.
    const bool bodiless = status == 204 || status == 304;
    return {status, {}, bodiless ? "" : "page " + std::to_string(status)};
  }
  if (path.starts_with("/hop/")) {
    // 5 is the length of "/hop/". "/hop/2" answers 302 to /hop/1, which answers 302 to /hop/0,
    // which ends with 200 "arrived": three requests in all.
    const int left = std::stoi(path.substr(5));
    if (left == 0) return {200, {{"X-Hop", "last"}}, "arrived"};
    return {302,
            {{"Location", "/hop/" + std::to_string(left - 1)}, {"X-Hop", "middle"}},
            "redirect body"};
  }
  // 13 is the length of "/redirect?to=", so the rest of the target becomes the Location unchanged,
  // whatever its scheme.
  if (path.starts_with("/redirect?to=")) return {302, {{"Location", path.substr(13)}}, ""};
  if (path == "/headers") {
    // Two content-type fields that differ only in case, an empty value and a value padded with
    // spaces exercise the head's lookup and trimming.
    return {200,
            {{"Content-Type", "text/html; charset=utf-8"},
             {"content-type", "text/plain"},
             {"X-Empty", ""},
             {"X-Spaced", "  padded value  "}},
            "headers"};
  }
  if (path == "/big") return {200, {}, big_body()};
  // The body echoes the User-Agent the server received.
  if (path == "/agent") return {200, {}, request.user_agent};
  if (path == "/stall-head") return {200, {}, "", Reply::Stall::before_head};
  if (path == "/stall-body") return {200, {}, big_body(), Reply::Stall::mid_body};
  return {404, {}, "no such page"};
}

// Remembers what the client handed over.
struct RecordingSink final : BodySink {
  // What accept returns; false asks the client to skip the body.
  bool accept_answer = true;
  // write returns false once writes reaches this count. With 1 it stops after the first write;
  // SIZE_MAX does not stop it.
  std::size_t stop_after_writes = SIZE_MAX;
  int accepted = 0;
  std::size_t writes = 0;
  std::string body;
  bool accept(const Head&) override {
    ++accepted;
    return accept_answer;
  }
  bool write(std::string_view bytes) override {
    body += bytes;
    return ++writes < stop_after_writes;
  }
};

class ClientTest : public ::testing::Test {
 protected:
  LoopbackServer server{route};
  Client client{ClientSettings{}};
};

TEST_F(ClientTest, StatusesFrom400To599AreFailuresWithoutTheBody) {
  const struct {
    unsigned status;
    bool fails;
  } cases[] = {{200, false}, {204, false}, {304, false}, {399, false}, {400, true}, {404, true},
               {418, true},  {499, true},  {500, true},  {503, true},  {599, true}, {600, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    RecordingSink sink;
    const auto fetched = client.fetch(server.url("/status/" + std::to_string(c.status)), sink);
    if (c.fails) {
      ASSERT_FALSE(fetched);
      EXPECT_EQ(fetched.error().text, "http status: " + std::to_string(c.status));
      // A failing status never reaches the sink: there is no accept and no write.
      EXPECT_EQ(sink.accepted, 0);
      EXPECT_EQ(sink.writes, 0u);
    } else {
      ASSERT_TRUE(fetched) << fetched.error().text;
      EXPECT_EQ(fetched->head.status, c.status);
      EXPECT_TRUE(fetched->body);
      EXPECT_EQ(sink.accepted, 1);
    }
  }
  // An unknown path is a plain 404 as well.
  const auto missing = client.get(server.url("/nowhere"));
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().text.find("http status: 404"), std::string::npos);
}

TEST_F(ClientTest, FollowsTenRedirectsButNotEleven) {
  const auto ten = client.get(server.url("/hop/10"));
  ASSERT_TRUE(ten) << ten.error().text;
  EXPECT_EQ(ten->head.status, 200u);
  ASSERT_TRUE(ten->body);
  EXPECT_EQ(*ten->body, "arrived");  // no redirect body mixed in
  // The head is the final response's alone.
  ASSERT_NE(ten->head.find("X-Hop"), nullptr);
  EXPECT_EQ(*ten->head.find("X-Hop"), "last");
  EXPECT_EQ(ten->head.find("Location"), nullptr);
  // Ten redirects plus the final request make 11 requests.
  EXPECT_EQ(server.requests().size(), 11u);

  const auto eleven = client.get(server.url("/hop/11"));
  ASSERT_FALSE(eleven);
  EXPECT_NE(eleven.error().text.find("redirect"), std::string::npos) << eleven.error().text;
  // /hop/11 sends 11 more requests, /hop/11 down to /hop/1, and the redirect to /hop/0 is not
  // followed, giving 22 in all.
  EXPECT_EQ(server.requests().size(), 22u);
}

TEST_F(ClientTest, OnlyHttpAndHttpsAreFetchedEvenAfterARedirect) {
  const auto secret_file = std::filesystem::temp_directory_path() /
                           ("kestrova-http-secret-" + std::to_string(::getpid()));
  { std::ofstream(secret_file) << "TOP-SECRET-CONTENT"; }
  const std::string port = std::to_string(server.port());
  const std::string targets[] = {
      "file://" + secret_file.string(),   "FILE://" + secret_file.string(),
      "ftp://127.0.0.1:" + port + "/",    "dict://127.0.0.1:" + port + "/x",
      "gopher://127.0.0.1:" + port + "/", "telnet://127.0.0.1:" + port,
  };
  for (const auto& target : targets) {
    SCOPED_TRACE(target);
    RecordingSink direct_sink;
    const auto direct = client.fetch(target, direct_sink);
    ASSERT_FALSE(direct);
    EXPECT_EQ(direct_sink.accepted, 0);
    EXPECT_EQ(direct.error().text.find("TOP-SECRET"), std::string::npos);

    RecordingSink redirected_sink;
    const auto redirected = client.fetch(server.url("/redirect?to=" + target), redirected_sink);
    ASSERT_FALSE(redirected);
    EXPECT_EQ(redirected_sink.accepted, 0);
    EXPECT_EQ(redirected_sink.body, "");
    EXPECT_EQ(redirected.error().text.find("TOP-SECRET"), std::string::npos);
  }
  // Nothing but the redirecting requests reached the server, all on one connection.
  EXPECT_EQ(server.requests().size(), std::size(targets));
  // The direct attempts opened no connection, and all the redirecting requests shared one.
  EXPECT_EQ(server.connections(), 1u);
  std::filesystem::remove(secret_file);
}

TEST_F(ClientTest, HeadersOfTheFinalResponseMatchInAnyCase) {
  const auto response = client.get(server.url("/redirect?to=/headers"));
  ASSERT_TRUE(response) << response.error().text;
  const Head& head = response->head;
  EXPECT_EQ(head.status, 200u);
  ASSERT_NE(head.find("CONTENT-TYPE"), nullptr);
  EXPECT_EQ(*head.find("CONTENT-TYPE"), "text/html; charset=utf-8");  // the first of two
  ASSERT_NE(head.find("x-empty"), nullptr);
  EXPECT_EQ(*head.find("x-empty"), "");
  EXPECT_EQ(*head.find("x-spaced"), "padded value");
  EXPECT_EQ(head.find("location"), nullptr);
  EXPECT_EQ(head.find("x-missing"), nullptr);
  EXPECT_EQ(head.url, server.url("/headers"));  // where the redirect led
  ASSERT_TRUE(response->body);
  EXPECT_EQ(*response->body, "headers");
}

TEST_F(ClientTest, AnHttpsOnlyRequestAsksNoHttpAddressWhileOthersStillMay) {
  for (const std::string path : {"/ok", "/redirect?to=/ok"}) {
    SCOPED_TRACE(path);
    RecordingSink sink;
    const auto refused = client.fetch(server.url(path), sink, Schemes::https_only);
    ASSERT_FALSE(refused);
    // The starting http address is refused before anything is sent, so even the redirecting path
    // never reaches the server.
    EXPECT_EQ(refused.error().text, "only https addresses are allowed, not " + server.url(path));
    EXPECT_EQ(sink.accepted, 0);
    // The same pooled handle serves the next request with the usual schemes.
    const auto allowed = client.get(server.url(path));
    ASSERT_TRUE(allowed) << allowed.error().text;
    EXPECT_EQ(allowed->body.value(), "<p>hello</p>");
  }
  // The refused requests sent nothing. The allowed /ok makes 1 request and the allowed redirect
  // makes 2, so 3 in all.
  EXPECT_EQ(server.requests().size(), 3u) << "only the requests that allow http reached it";
}

TEST_F(ClientTest, BodyLimitStopsReadingWithoutError) {
  const std::string whole = big_body();
  const struct {
    std::size_t limit;
    std::size_t expected;
  } cases[] = {
      {0, 0}, {1, 1}, {1000, 1000}, {whole.size(), whole.size()}, {SIZE_MAX, whole.size()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    const auto response = client.get(server.url("/big"), c.limit);
    ASSERT_TRUE(response) << response.error().text;
    ASSERT_TRUE(response->body) << response->body.error().text;
    EXPECT_EQ(*response->body, whole.substr(0, c.expected));
  }
}

TEST_F(ClientTest, SinkMayLeaveTheBodyUnread) {
  RecordingSink refusing;
  // Refusing in accept leaves the body unread, and the fetch still counts as successful.
  refusing.accept_answer = false;
  const auto unread = client.fetch(server.url("/big"), refusing);
  ASSERT_TRUE(unread) << unread.error().text;
  EXPECT_TRUE(unread->body);
  EXPECT_EQ(refusing.accepted, 1);
  EXPECT_EQ(refusing.writes, 0u);

  RecordingSink stopping;
  // With 1, the sink stops after its first write, and the body is cut short without any error.
  stopping.stop_after_writes = 1;
  const auto partial = client.fetch(server.url("/big"), stopping);
  ASSERT_TRUE(partial) << partial.error().text;
  EXPECT_TRUE(partial->body);
  EXPECT_EQ(stopping.writes, 1u);
  EXPECT_LT(stopping.body.size(), big_body().size());

  // The client is fine afterwards.
  const auto next = client.get(server.url("/ok"));
  ASSERT_TRUE(next);
  EXPECT_EQ(*next->body, "<p>hello</p>");
}

TEST_F(ClientTest, ExceptionFromTheSinkReachesTheCaller) {
  struct ThrowingSink final : BodySink {
    bool accept(const Head&) override { return true; }
    bool write(std::string_view) override { throw std::logic_error("sink fault"); }
  } sink;
  // The exception passes out of fetch, and the get that follows shows the client still serves
  // requests.
  EXPECT_THROW(client.fetch(server.url("/big"), sink), std::logic_error);
  const auto next = client.get(server.url("/ok"));
  ASSERT_TRUE(next) << next.error().text;
  EXPECT_EQ(*next->body, "<p>hello</p>");
}

TEST_F(ClientTest, AddressesThatCannotBeFetched) {
  // A port on which nobody listens.
  unsigned short closed_port;
  {
    boost::asio::io_context io;
    // Port 0 lets the system pick a free port. The acceptor closes at the end of the block,
    // leaving nothing listening there.
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    closed_port = acceptor.local_endpoint().port();
  }
  // The cases are an empty string, text with no scheme, a scheme with no host, a host containing a
  // space, the closed port, and a URL with an embedded NUL byte. None may reach the server.
  const std::string cases[] = {
      "",
      "not a url",
      "http://",
      "http://exa mple.com/",
      "http://127.0.0.1:" + std::to_string(closed_port) + "/",
      server.url("/ok") + std::string(1, '\0') + "/../hop/0",
  };
  for (const auto& url : cases) {
    SCOPED_TRACE(url);
    const auto response = client.get(url);
    ASSERT_FALSE(response);
    EXPECT_FALSE(response.error().text.empty());
  }
  EXPECT_EQ(server.requests().size(), 0u);
}

TEST_F(ClientTest, ConnectionsAreReused) {
  for (int i = 0; i < 3; ++i) {
    const auto response = client.get(server.url("/ok"));
    ASSERT_TRUE(response) << response.error().text;
  }
  // Three gets share one connection.
  EXPECT_EQ(server.connections(), 1u);
}

// The connection kept for reuse is close-on-exec: a program started meanwhile does not get it.
TEST_F(ClientTest, ConnectionsAreCloseOnExec) {
  const auto response = client.get(server.url("/ok"));
  ASSERT_TRUE(response) << response.error().text;
  int connections = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    // getpeername matches only the client's socket. The server's listener has no peer, and its
    // accepted socket's peer is the client's port, not the server's.
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
        peer.sin_family != AF_INET || ntohs(peer.sin_port) != server.port())
      continue;
    ++connections;
    EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC) << "descriptor " << fd;
  }
  // Exactly one socket matches: the connection the client keeps after the response.
  EXPECT_EQ(connections, 1);
}

TEST_F(ClientTest, NamesItselfAsTheClientLibrary) {
  const auto response = client.get(server.url("/agent"));
  ASSERT_TRUE(response) << response.error().text;
  // With default settings the user agent starts with "libcurl/".
  EXPECT_TRUE(response->body->starts_with("libcurl/")) << *response->body;
}

TEST_F(ClientTest, ServesSeveralThreadsAtOnce) {
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        // Each thread alternates between /ok and /hop/2 by the parity of t+i, so plain and
        // redirected requests overlap across threads.
        const auto path = (t + i) % 2 ? std::string("/ok") : std::string("/hop/2");
        const auto response = client.get(server.url(path));
        if (response && response->body &&
            *response->body == (path == "/ok" ? "<p>hello</p>" : "arrived"))
          ++good;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // 8 threads times 10 requests, each with the expected body.
  EXPECT_EQ(good, 80);
}

TEST(ClientStall, GivesUpWhenNothingArrives) {
  LoopbackServer server{route};
  // The stalling routes never finish while the server lives, so this one-second stall time is what
  // ends each of the three requests.
  Client client{ClientSettings{.stall_time = std::chrono::seconds(1)}};
  // The three stalls wait side by side.
  RecordingSink sink;
  auto silent =
      std::async(std::launch::async, [&] { return client.get(server.url("/stall-head")); });
  auto halted =
      std::async(std::launch::async, [&] { return client.fetch(server.url("/stall-body"), sink); });
  auto partial =
      std::async(std::launch::async, [&] { return client.get(server.url("/stall-body")); });

  // Nothing at all after the request: the request fails.
  const auto silent_result = silent.get();
  ASSERT_FALSE(silent_result);
  // Nothing arrived after the request, so the fetch itself fails with a "too slow" text.
  EXPECT_NE(silent_result.error().text.find("too slow"), std::string::npos)
      << silent_result.error().text;

  // The head and part of the body, then nothing: the head is offered, the body fails.
  const auto halted_result = halted.get();
  // The head arrived, so the fetch succeeds and the stall shows up as the body's error instead.
  ASSERT_TRUE(halted_result) << halted_result.error().text;
  EXPECT_EQ(halted_result->head.status, 200u);
  ASSERT_FALSE(halted_result->body);
  EXPECT_NE(halted_result->body.error().text.find("too slow"), std::string::npos);
  EXPECT_EQ(sink.accepted, 1);
  // The sink received the bytes that arrived before the stall.
  EXPECT_FALSE(sink.body.empty());

  const auto partial_result = partial.get();
  ASSERT_TRUE(partial_result);
  ASSERT_FALSE(partial_result->body);
  EXPECT_NE(partial_result->body.error().text.find("too slow"), std::string::npos);
}

TEST(ClientTls, RefusesAServerWhoseCertificateTheSystemDoesNotTrust) {
  // The server presents a self-signed certificate, which the system's trust store does not accept.
  LoopbackServer server{route, test::self_signed_tls()};
  Client client{ClientSettings{}};
  const auto response = client.get(server.url("/ok"));
  ASSERT_FALSE(response);
  EXPECT_NE(response.error().text.find("certificate"), std::string::npos) << response.error().text;
  // The handshake fails before any HTTP request is sent, so the server saw none.
  EXPECT_EQ(server.requests().size(), 0u);
}

}  // namespace
}  // namespace kestrova::http
