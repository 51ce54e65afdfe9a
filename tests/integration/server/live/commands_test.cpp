// The presentation commands through a real dispatcher: answers, error texts, argument decoding,
// and the life cycle of the server (ports, stop, restart, overlapping starts).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <filesystem>
#include <future>

#include "integration/server/harness.hpp"
#include "util/json.hpp"

namespace kestrova::server::testing {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using asio::ip::tcp;

// Makes a blocking connect to the loopback address on `port` with its own io_context, and answers
// true only when the connect succeeds, that is, when something is listening there; the socket
// closes as it leaves scope.
bool accepts(std::uint16_t port) {
  asio::io_context io;
  tcp::socket s(io);
  boost::system::error_code ec;
  s.connect({asio::ip::make_address_v4("127.0.0.1"), port}, ec);
  return !ec;
}

// Builds {"filePath":...} with util::to_json, then, when `port_json` is not empty, inserts
// `,"port":` and that text verbatim just before the closing brace, so the caller supplies raw JSON
// such as "0", "null" or "70000". For example, path "/d.html" with "9527" gives
// {"filePath":"/d.html","port":9527}. The insert relies on the serialized object ending in '}'.
std::string start_args(const std::string& path, const std::string& port_json = "") {
  boost::json::object o{{"filePath", path}};
  std::string text = util::to_json(o);
  if (!port_json.empty()) text.insert(text.size() - 1, R"(,"port":)" + port_json);
  return text;
}

// `folder_` is declared before `harness_`, so the harness is destroyed first and the fixture files
// outlive the server that reads them.
class CommandsTest : public ::testing::Test {
 protected:
  TempFolder folder_;
  ServerHarness harness_;
};

TEST_F(CommandsTest, StartAnswersPortAndSlideCount) {
  const std::uint16_t port = free_port();
  // The answer must echo the requested port exactly and count three slides; the state then reports
  // slide 0 of 3.
  const ipc::Answer a =
      harness_.call("start_presentation",
                    start_args(folder_.add_fixture("three-slides.html"), std::to_string(port)));
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_EQ(a.json, R"({"port":)" + std::to_string(port) + R"(,"slide_count":3})");
  EXPECT_TRUE(accepts(port));
  EXPECT_EQ(util::to_json(harness_.state_of()), R"({"current_slide":0,"slide_count":3})");
}

TEST_F(CommandsTest, StartFailures) {
  const std::string deck = folder_.add_fixture("three-slides.html");
  // A directory and a FIFO, both ending in .html, give the read path something that exists but is
  // not a regular file.
  fs::create_directories(folder_.path() / "folder.html");
  const std::string fifo = (folder_.path() / "pipe.html").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    std::string error;
  } cases[] = {
      {(folder_.path() / "missing.html").string(),
       "File not found: " + (folder_.path() / "missing.html").string()},
      {"relative/missing.html", "File not found: relative/missing.html"},
      {deck + std::string(1, '\0') + "x", "File not found: " + deck + std::string(1, '\0') + "x"},
      {(folder_.path() / "folder.html").string(),
       "Failed to read file: Is a directory (os error 21)"},
      // Refused at once: opening it must not wait for a writer.
      {fifo, "Failed to read file: Not a regular file"},
      {folder_.add_fixture("invalid-utf8.html"),
       "Failed to read file: stream did not contain valid UTF-8"},
      {folder_.add_fixture("not-a-deck.html"), "This HTML file is not a supported slide format."},
      {folder_.add_fixture("no-slides.html"), "No slides found in presentation."},
  };
  // Each case asks for port 0, and the failing answer must be the error text encoded as a JSON
  // string.
  for (const auto& c : cases) {
    const ipc::Answer a = harness_.call("start_presentation", start_args(c.path, "0"));
    EXPECT_FALSE(a.ok) << c.path;
    EXPECT_EQ(a.json, util::to_json(boost::json::string(c.error))) << c.path;
  }
  // After every failure the state is still the empty one: none of the failed starts stored a deck.
  EXPECT_EQ(util::to_json(harness_.state_of()), R"({"current_slide":0,"slide_count":0})");
}

// A failed start stops the running server but leaves the stored deck and counters as they were.
TEST_F(CommandsTest, FailedStartStopsTheServerAndKeepsTheDeck) {
  const std::uint16_t port = harness_.start(folder_.add_fixture("three-slides.html"));
  ASSERT_TRUE(harness_.call("navigate_slide", R"({"index":2})").ok);
  const ipc::Answer a = harness_.call("start_presentation", start_args("/nonexistent/x.html"));
  EXPECT_EQ(a.json, R"("File not found: /nonexistent/x.html")");
  // The server that was running on `port` no longer accepts, while the deck and the slide index
  // set before the failed start are kept.
  EXPECT_FALSE(accepts(port));
  EXPECT_EQ(util::to_json(harness_.state_of()), R"({"current_slide":2,"slide_count":3})");
}

TEST_F(CommandsTest, StopStartReusesThePortAndOpenPagesFollow) {
  const std::uint16_t port = free_port();
  const std::string deck = folder_.add_fixture("three-slides.html");
  ASSERT_EQ(harness_.start(deck, port), port);
  auto page = WsClient::connect(port);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->next(), R"({"type":"navigate","slide":0})");
  // A second start without a stop replaces the server on the same port.
  ASSERT_TRUE(harness_.call("navigate_slide", R"({"index":1})").ok);
  EXPECT_EQ(page->next(), R"({"type":"navigate","slide":1})");
  // The same port is asked for again while the first server still holds it; the start must still
  // return it, and the open page is told to reload.
  EXPECT_EQ(harness_.start(deck, port), port);
  EXPECT_EQ(page->next(), R"({"type":"reload"})");
  // Stop, then start again: the same port, and the page gets the reload.
  ASSERT_TRUE(harness_.call("stop_presentation").ok);
  EXPECT_FALSE(accepts(port));
  EXPECT_EQ(util::to_json(harness_.state_of()), R"({"current_slide":0,"slide_count":0})");
  EXPECT_EQ(harness_.start(deck, port), port);
  EXPECT_EQ(page->next(), R"({"type":"reload"})");
  // A fresh connection is greeted at slide 0, because the stop reset the current slide.
  auto reloaded = WsClient::connect(port);
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(reloaded->next(), R"({"type":"navigate","slide":0})");
}

TEST_F(CommandsTest, PortHeldByAnotherProgramFallsBackToAChosenOne) {
  asio::io_context io;
  // Binding port 0 lets the system pick a free port; `other` keeps it taken for the rest of the
  // test, so the start must bind a different one.
  tcp::acceptor other(io, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
  const std::uint16_t held = other.local_endpoint().port();
  const std::uint16_t got = harness_.start(folder_.add_fixture("three-slides.html"), held);
  EXPECT_NE(got, 0);
  EXPECT_NE(got, held);
  EXPECT_TRUE(accepts(got));
}

// Another program holds the port the presentation wants: every later start keeps to the port it
// fell back to, so that open pages reload and reconnect onto the new deck; when that port is taken
// too, the audience window is moved to the new one.
TEST_F(CommandsTest, AfterAFallbackStartsKeepToThePortBoundLast) {
  asio::io_context io;
  tcp::acceptor other(io, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
  const std::uint16_t wanted = other.local_endpoint().port();
  const std::string deck = folder_.add_fixture("three-slides.html");
  // `wanted` is held by `other`, so the first start falls back to some other port, `first`.
  const std::uint16_t first = harness_.start(deck, wanted);
  ASSERT_NE(first, wanted);
  auto page = WsClient::connect(first);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->next(), R"({"type":"navigate","slide":0})");

  // Back, then a deck again: the same port, where the page reloads and reconnects.
  ASSERT_TRUE(harness_.call("stop_presentation").ok);
  // The start still asks for `wanted`, yet returns `first`: the port bound last is tried before
  // the wanted one.
  EXPECT_EQ(harness_.start(deck, wanted), first);
  EXPECT_EQ(page->next(), R"({"type":"reload"})");
  auto reloaded = WsClient::connect(first);
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(reloaded->next(), R"({"type":"navigate","slide":0})");
  EXPECT_EQ(harness_.start(deck, wanted), first);

  // The port bound last is taken as well: a third one, and the projector is sent there.
  ASSERT_TRUE(harness_.call("stop_presentation").ok);
  // reuse_address lets this acceptor bind `first` right after the stopped server released it,
  // which takes the port away from the next start.
  tcp::acceptor thief(io);
  thief.open(tcp::v4());
  thief.set_option(tcp::acceptor::reuse_address(true));
  thief.bind({asio::ip::make_address_v4("127.0.0.1"), first});
  thief.listen();
  const std::uint16_t third = harness_.start(deck, wanted);
  EXPECT_NE(third, first);
  EXPECT_NE(third, wanted);
  EXPECT_TRUE(accepts(third));
  const auto audience = [](std::uint16_t port) {
    return "audience http://localhost:" + std::to_string(port) + "/audience";
  };
  // One audience navigation per start, each naming the port that start bound: the starts on
  // `first` give three entries, and the start that had to move gives the fourth, on `third`.
  EXPECT_EQ(harness_.shell.navigations(),
            (std::vector<std::string>{audience(first), audience(first), audience(first),
                                      audience(third)}));
  // The wanted port free again does not take the presentation away from its pages' port.
  ASSERT_TRUE(harness_.call("stop_presentation").ok);
  // Closing `other` frees `wanted`, yet the next start stays on `third`, where the pages are.
  other.close();
  EXPECT_EQ(harness_.start(deck, wanted), third);
}

TEST_F(CommandsTest, DefaultPortIs9527) {
  {
    // Bound the way the server binds it: free unless another program listens there.
    asio::io_context io;
    // The probe opens with reuse_address as the server does, and any error skips the test; the
    // block ends before the start, so the probe has released the port again.
    boost::system::error_code ec;
    tcp::acceptor probe(io);
    probe.open(tcp::v4(), ec);
    probe.set_option(tcp::acceptor::reuse_address(true), ec);
    probe.bind({asio::ip::make_address_v4("127.0.0.1"), 9527}, ec);
    if (ec) GTEST_SKIP() << "port 9527 is taken on this machine";
  }
  const std::string deck = folder_.add_fixture("three-slides.html");
  // With no "port" key and with "port":null alike, the start binds 9527; the second start replaces
  // the first on the same port.
  const ipc::Answer absent = harness_.call("start_presentation", start_args(deck));
  EXPECT_EQ(absent.json, R"({"port":9527,"slide_count":3})");
  const ipc::Answer null_port = harness_.call("start_presentation", start_args(deck, "null"));
  EXPECT_EQ(null_port.json, R"({"port":9527,"slide_count":3})");
}

// Starts that overlap in time: whichever stores its server last keeps it; no other server is
// left accepting without a handle to stop it.
TEST_F(CommandsTest, OverlappingStartsLeaveOneServer) {
  const std::string deck = folder_.add_fixture("three-slides.html");
  const std::uint16_t port = free_port();
  std::vector<std::future<std::uint16_t>> starts;
  // Six starts run on their own threads at once, all asking for the same port; each lambda
  // captures the deck and the harness by reference.
  for (int i = 0; i < 6; ++i) {
    starts.push_back(std::async(std::launch::async, [&] { return harness_.start(deck, port); }));
  }
  std::vector<std::uint16_t> ports;
  for (auto& s : starts) ports.push_back(s.get());
  std::this_thread::sleep_for(50ms);  // aborts are requests; let them land
  int accepting = 0;
  for (const auto p : ports) accepting += accepts(p) ? 1 : 0;
  // Ports repeat when a later start reused one; count distinct ports accepting.
  std::sort(ports.begin(), ports.end());
  ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
  accepting = 0;
  for (const auto p : ports) accepting += accepts(p) ? 1 : 0;
  // Exactly one distinct port still accepts, and after the stop none of them does.
  EXPECT_EQ(accepting, 1);
  ASSERT_TRUE(harness_.call("stop_presentation").ok);
  for (const auto p : ports) EXPECT_FALSE(accepts(p)) << p;
}

TEST_F(CommandsTest, StateNavigateAndStopWithoutDeck) {
  EXPECT_EQ(util::to_json(harness_.state_of()), R"({"current_slide":0,"slide_count":0})");
  // Stop with nothing running still succeeds and answers JSON null.
  EXPECT_EQ(harness_.call("stop_presentation").json, "null");
  // Not checked against the slide count.
  EXPECT_EQ(harness_.call("navigate_slide", R"({"index":99})").json, "null");
  EXPECT_EQ(util::to_json(harness_.state_of()), R"({"current_slide":99,"slide_count":0})");
  // 18446744073709551615 is 2^64 - 1; it is accepted and reported back unchanged, so the index
  // travels as an unsigned 64-bit value.
  EXPECT_EQ(harness_.call("navigate_slide", R"({"index":18446744073709551615})").json, "null");
  EXPECT_EQ(util::to_json(harness_.state_of()),
            R"({"current_slide":18446744073709551615,"slide_count":0})");
  ASSERT_TRUE(harness_.call("stop_presentation").ok);
  EXPECT_EQ(util::to_json(harness_.state_of()), R"({"current_slide":0,"slide_count":0})");
}

TEST_F(CommandsTest, ArgumentDecoding) {
  // Each case names a command, arguments that cannot be decoded, and the start the error must
  // have: the field, then the command. Only the missing-key case pins down the whole text.
  const struct {
    const char* name;
    const char* args;
    const char* prefix;
  } cases[] = {
      {"navigate_slide", R"({"index":-1})", "invalid args `index` for command `navigate_slide`: "},
      {"navigate_slide", R"({"index":1.5})", "invalid args `index` for command `navigate_slide`: "},
      {"navigate_slide", R"({})",
       "invalid args `index` for command `navigate_slide`: command navigate_slide missing required "
       "key index"},
      {"start_presentation", R"({"filePath":"x.html","port":70000})",
       "invalid args `port` for command `start_presentation`: "},
      {"start_presentation", R"({"port":1})",
       "invalid args `filePath` for command `start_presentation`: "},
      {"broadcast_cursor", R"({"x":1,"y":2,"visible":"true"})",
       "invalid args `visible` for command `broadcast_cursor`: "},
      {"broadcast_cursor", R"({"y":2,"visible":true})",
       "invalid args `x` for command `broadcast_cursor`: "},
      {"broadcast_draw", R"({"msg":null})", "invalid args `msg` for command `broadcast_draw`: "},
  };
  for (const auto& c : cases) {
    const ipc::Answer a = harness_.call(c.name, c.args);
    EXPECT_FALSE(a.ok) << c.name << " " << c.args;
    // The failing answer must parse as a JSON string before its prefix is compared.
    auto text = util::parse_json(a.json);
    ASSERT_TRUE(text && text->is_string()) << a.json;
    EXPECT_TRUE(std::string(text->as_string()).starts_with(c.prefix)) << a.json;
  }
  // No rejected call changed the state.
  EXPECT_EQ(util::to_json(harness_.state_of()), R"({"current_slide":0,"slide_count":0})");
  // Extra members are ignored; integers and fractions are both numbers.
  EXPECT_EQ(harness_.call("broadcast_cursor", R"({"x":1,"y":0.5,"visible":true,"z":1})").json,
            "null");
}

TEST_F(CommandsTest, BroadcastCommands) {
  const std::uint16_t port = harness_.start(folder_.add_fixture("three-slides.html"));
  auto page = WsClient::connect(port);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->next(), R"({"type":"navigate","slide":0})");
  // `relayed` is what the page must receive next; nullopt marks a refused call that must reach no
  // page.
  const struct {
    const char* name;
    std::string args;
    std::string answer;
    std::optional<std::string> relayed;
  } cases[] = {
      {"broadcast_cursor", R"({"x":0.25,"y":1,"visible":true})", "null",
       R"({"type":"cursor","x":0.25,"y":1,"visible":true})"},
      {"broadcast_cursor", R"({"x":0.0000001,"y":3,"visible":true})", "null",
       R"({"type":"cursor","x":0.0000001,"y":3,"visible":true})"},
      {"broadcast_cursor", R"({"x":0.3,"y":0.4,"visible":false})", "null",
       R"({"type":"cursor","visible":false})"},
      {"broadcast_draw", R"({"msg":"{\"type\":\"draw\",\"action\":\"clear\"}"})", "null",
       R"({"type":"draw","action":"clear"})"},
      {"broadcast_draw", R"({"msg":" {\"type\":\"zoom\" , \"visible\":false}\n"})", "null",
       " {\"type\":\"zoom\" , \"visible\":false}\n"},
      {"broadcast_draw", R"({"msg":"{\"type\":\"cursor\"}"})",
       R"("Invalid message type in broadcast_draw")", std::nullopt},
      {"broadcast_draw", R"({"msg":"[1]"})", R"("Invalid message type in broadcast_draw")",
       std::nullopt},
      {"broadcast_draw", R"({"msg":"{\"type\":\"Draw\"}"})",
       R"("Invalid message type in broadcast_draw")", std::nullopt},
      {"broadcast_draw", R"({"msg":"{"})", R"("Invalid JSON in broadcast_draw")", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(harness_.call(c.name, c.args).json, c.answer) << c.args;
    if (c.relayed) {
      EXPECT_EQ(page->next(), *c.relayed) << c.args;
    }
  }
  // Waiting 100 ms at the end shows that none of the refused messages arrived after the accepted
  // ones.
  EXPECT_EQ(page->next(100ms), std::nullopt) << "a refused message was relayed";
}

TEST_F(CommandsTest, BroadcastWithoutSessionsStillAnswers) {
  // No page is connected and no deck is loaded, yet both broadcasts still answer null.
  EXPECT_EQ(
      harness_.call("broadcast_draw", R"({"msg":"{\"type\":\"draw\",\"action\":\"clear\"}"})").json,
      "null");
  EXPECT_EQ(harness_.call("broadcast_cursor", R"({"x":0,"y":0,"visible":true})").json, "null");
}

}  // namespace
}  // namespace kestrova::server::testing
