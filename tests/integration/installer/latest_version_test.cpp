// get_latest_version over real loopback HTTP: the request, the published version, and the error
// text of each failing step.
#include <gtest/gtest.h>

#include <boost/json/object.hpp>

#include "installer/installer_commands.hpp"
#include "installer/latest_version.hpp"
#include "loopback_server.hpp"
#include "support/run_command.hpp"
#include "util/runtime.hpp"

namespace kestrova::installer {
namespace {

namespace json = boost::json;
using test::LoopbackServer;
using test::Reply;
using test::SeenRequest;

constexpr const char* kManifestPath = "/kestrova-app/kestrova/main/.claude-plugin/plugin.json";

Reply manifest(std::string body) {
  return {200, {{"Content-Type", "text/plain; charset=utf-8"}}, std::move(body)};
}

// A manifest padded with white space to exactly `size` bytes, its closing brace last.
std::string manifest_of_size(std::size_t size) {
  // Worked size: the prefix `{"name": "kestrova", "version": "4.2.0"` is 39 bytes, so for size 100
  // it appends 100 - 39 - 1 = 60 spaces and then "}". Size must be at least 40, because below that
  // the subtraction wraps around.
  std::string body = R"({"name": "kestrova", "version": "4.2.0")";
  body.append(size - body.size() - 1, ' ');
  return body + "}";
}

// routes_ is declared before server_, so it is built first. This matters because the server's
// handler lambda reads routes_.
class LatestVersionTest : public ::testing::Test {
 protected:
  // The handler looks routes_ up on every request, so a serve() made after construction takes
  // effect for the next request.
  LatestVersionTest()
      : server_([this](const SeenRequest& r) { return routes_(r); }),
        client_(http::ClientSettings{}) {}

  // This replaces any earlier reply for the same target. FailingSteps relies on that to run every
  // case on one path.
  void serve(const std::string& target, Reply reply) { routes_.set(target, std::move(reply)); }
  Result<std::string> latest() { return get_latest_version(client_, server_.url(kManifestPath)); }

  // Any target without a reply of its own gets this 404.
  test::Routes routes_{Reply{404, {}, "404: Not Found"}};
  LoopbackServer server_;
  http::Client client_;
};

TEST_F(LatestVersionTest, AnswersThePublishedVersion) {
  serve(kManifestPath, manifest(R"({"name": "kestrova", "version": "2.3.0", "skills": []})"));
  auto version = latest();
  ASSERT_TRUE(version) << version.error().text;
  EXPECT_EQ(*version, "2.3.0");
  const auto requests = server_.requests();
  // Exactly one request was made: the client sent no retry and no second request.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, kManifestPath);
}

TEST_F(LatestVersionTest, FollowsRedirects) {
  // The Location is a bare path, which the client resolves against the loopback server before
  // fetching the manifest.
  serve("/moved", {301, {{"Location", kManifestPath}}, ""});
  serve(kManifestPath, manifest(R"({"version": "2.3.0"})"));
  auto version = get_latest_version(client_, server_.url("/moved"));
  ASSERT_TRUE(version) << version.error().text;
  EXPECT_EQ(*version, "2.3.0");
}

// A host that reads the request and never answers ends the wait at the client's stall time.
TEST_F(LatestVersionTest, ASilentHostEndsTheWait) {
  serve(kManifestPath, {.stall = Reply::Stall::before_head});
  // A one-second stall time keeps the test short. The failure carries the same prefix that a
  // refused connection gets.
  http::Client quick{http::ClientSettings{.stall_time = std::chrono::seconds(1)}};
  auto version = get_latest_version(quick, server_.url(kManifestPath));
  ASSERT_FALSE(version);
  EXPECT_TRUE(version.error().text.starts_with("Failed to check for updates: "))
      << version.error().text;
}

TEST_F(LatestVersionTest, FailingSteps) {
  struct Case {
    const char* name;
    Reply reply;
    // A leading-prefix check is used where the text after the colon is not fixed by these tests.
    std::string expected;  // the whole text, or its beginning when it ends in ": "
  };
  const Case cases[] = {
      {"not found", {404, {}, "404: Not Found"}, "Failed to check for updates: http status: 404"},
      {"server error", {503, {}, "busy"}, "Failed to check for updates: http status: 503"},
      {"not JSON", manifest("<html>rate limited</html>"), "Failed to parse version info: "},
      {"empty body", manifest(""), "Failed to parse version info: "},
      {"invalid UTF-8", manifest("{\"version\": \"1.0\xff\"}"),
       "Failed to read response: stream did not contain valid UTF-8"},
      {"numeric version", manifest(R"({"version": 3})"), "Version field not found"},
      {"no version", manifest(R"({"name": "kestrova"})"), "Version field not found"},
      {"nested version", manifest(R"({"plugin": {"version": "1.0.0"}})"),
       "Version field not found"},
      {"top-level array", manifest(R"([{"version": "1.0.0"}])"), "Version field not found"},
      {"top-level string", manifest(R"("1.0.0")"), "Version field not found"},
  };
  // Each case re-serves the same path and then fetches it, so the cases run one after another
  // against one server.
  for (const Case& c : cases) {
    serve(kManifestPath, c.reply);
    auto version = latest();
    // If the call succeeds when it should not, the version it returned is printed alongside the
    // case name.
    ASSERT_FALSE(version) << c.name << ": " << *version;
    if (c.expected.ends_with(": "))
      EXPECT_TRUE(version.error().text.starts_with(c.expected))
          << c.name << ": " << version.error().text;
    else
      EXPECT_EQ(version.error().text, c.expected) << c.name;
  }
}

TEST_F(LatestVersionTest, NoServer) {
  // Loopback port 1 is expected to refuse the connection, which exercises the connect failure
  // without a server.
  const std::string closed = "http://127.0.0.1:1" + std::string(kManifestPath);
  auto version = get_latest_version(client_, closed);
  ASSERT_FALSE(version);
  EXPECT_TRUE(version.error().text.starts_with("Failed to check for updates: "))
      << version.error().text;
  // The prefix must be followed by a cause, not stand alone.
  EXPECT_GT(version.error().text.size(), std::string("Failed to check for updates: ").size());
}

TEST_F(LatestVersionTest, AtMostAMillionBytesAreRead) {
  // A manifest of exactly kMaxManifestBytes is read whole, so the closing brace is present and the
  // version is found.
  serve(kManifestPath, manifest(manifest_of_size(kMaxManifestBytes)));
  auto whole = latest();
  ASSERT_TRUE(whole) << whole.error().text;
  EXPECT_EQ(*whole, "4.2.0");

  // One byte more: the closing brace is cut off, so the text no longer parses.
  serve(kManifestPath, manifest(manifest_of_size(kMaxManifestBytes + 1)));
  auto cut = latest();
  ASSERT_FALSE(cut);
  EXPECT_TRUE(cut.error().text.starts_with("Failed to parse version info: ")) << cut.error().text;

  // Even far past the limit, the error comes from parsing the truncated text rather than from a
  // size check.
  serve(kManifestPath, manifest(manifest_of_size(5 * kMaxManifestBytes)));
  auto long_one = latest();
  ASSERT_FALSE(long_one);
  EXPECT_TRUE(long_one.error().text.starts_with("Failed to parse version info: "))
      << long_one.error().text;
}

// The command reads the address the context gives in place of the build setting, through the
// shared client.
TEST_F(LatestVersionTest, TheCommandUsesTheContextsAddress) {
  serve(kManifestPath, manifest(R"({"version": "7.0.0-rc.1"})"));
  // The command runs on this runtime's blocking pool, and the manifest address is passed to it as
  // an argument.
  util::Runtime runtime(1, 1);
  ipc::CommandTable table;
  register_installer_commands(table, runtime.blocking(), server_.url(kManifestPath));
  // The command is registered as asynchronous, so run_command has to wait for its answer.
  ASSERT_TRUE(table.find("get_latest_version")->async);
  const auto call = [&] { return test::run_command(table, "get_latest_version", {}); };
  ipc::Answer answer = call();
  EXPECT_TRUE(answer.ok);
  // On success the answer is a JSON string literal, quotes included.
  EXPECT_EQ(answer.json, R"("7.0.0-rc.1")");

  // A 404 passes the same error text up through the command, as a JSON string with ok false.
  serve(kManifestPath, {404, {}, ""});
  answer = call();
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.json, R"("Failed to check for updates: http status: 404")");
}

}  // namespace
}  // namespace kestrova::installer
