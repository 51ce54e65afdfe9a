// Commands that wait on the network, a child program or the file manager: while they wait, every
// other command answers at once, and they still answer as they would have.
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/json/object.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "app.hpp"
#include "loopback_server.hpp"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The promise is 200 ms; the margin is for a loaded test machine. A command held behind a slow
// one would wait until the slow one is let go, which only happens after this wait.
constexpr auto kAtOnce = 1000ms;

const std::string kDeck =
    "<html><head><meta name=\"generator\" content=\"kestrova\"></head><body>"
    "<div class=\"slide\">One</div><div class=\"slide\">Two</div></body></html>";

// A reply whose head and first half of the body are sent, and then nothing until the server goes.
Reply stalled(std::string type, std::string body) {
  body.append(64 * 1024, ' ');
  return {200, {{"Content-Type", std::move(type)}}, std::move(body), Reply::Stall::mid_body};
}

bool requested(const LoopbackServer& server, const std::string& target) {
  for (const SeenRequest& r : server.requests()) {
    if (r.target == target) return true;
  }
  return false;
}

// Each of the other commands the user may use meanwhile answers within the bound; the longest
// wait is returned.
std::chrono::milliseconds expect_others_answer_at_once(App& app, const std::string& deck) {
  const struct {
    const char* command;
    boost::json::object args;
    std::string answer_has;
  } others[] = {
      {"get_recent_files", {}, "[]"},
      {"save_note", {{"filePath", deck}, {"slideIndex", 0}, {"text", "Mention the demo"}}, "null"},
      {"load_notes", {{"filePath", deck}}, "Mention the demo"},
  };
  std::chrono::milliseconds longest{0};
  for (const auto& other : others) {
    const auto started = std::chrono::steady_clock::now();
    std::future<ipc::Answer> answer = app.start(other.command, other.args);
    if (answer.wait_for(kAtOnce) != std::future_status::ready) {
      ADD_FAILURE() << other.command << " waited for a slow command";
      continue;
    }
    longest = std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - started));
    const ipc::Answer a = answer.get();
    EXPECT_TRUE(a.ok) << other.command << ": " << a.json;
    EXPECT_NE(a.json.find(other.answer_has), std::string::npos) << other.command << ": " << a.json;
  }
  return longest;
}

TEST(SlowCommands, HoldNoOtherCommand) {
  Routes routes{Reply{404, {}, "no such page"}};
  std::optional<LoopbackServer> server;
  server.emplace([&](const SeenRequest& r) { return routes(r); });
  routes.set("/deck.html", stalled("text/html", kDeck));
  routes.set("/plugin.json", stalled("application/json", R"({"version": "9.9.9"})"));
  App app(server->url("/plugin.json"));
  const std::string deck = (app.root() / "talk.html").string();
  std::ofstream(deck) << kDeck;

  // A git that waits until the test lets it go (and gives up by itself after half a minute).
  const fs::path bin = app.root() / "bin";
  fs::create_directories(bin);
  std::ofstream(bin / "git") << "#!/bin/sh\n"
                                "touch \"$0.started\"\n"
                                "i=0\n"
                                "while [ ! -e \"$0.go\" ] && [ $i -lt 1500 ]; do\n"
                                "  sleep 0.02; i=$((i+1))\n"
                                "done\n"
                                "exit 0\n";
  fs::permissions(bin / "git", fs::perms::owner_all);
  app.set_env("PATH", bin.string() + ":/usr/bin:/bin");

  const struct {
    const char* command;
    boost::json::object args;
    std::function<bool()> waiting;
  } slow[] = {
      {"download_presentation",
       {{"url", server->url("/deck.html")}},
       [&] { return requested(*server, "/deck.html"); }},
      {"get_latest_version", {}, [&] { return requested(*server, "/plugin.json"); }},
      {"check_git_available", {}, [&] { return fs::exists(bin / "git.started"); }},
      {"reveal_in_folder", {{"path", deck}}, [&] { return app.shell().revealed().size() == 1; }},
  };
  std::vector<std::future<ipc::Answer>> answers;
  for (const auto& s : slow) answers.push_back(app.start(s.command, s.args));
  // All of them wait at the same time: none waits for another.
  for (const auto& s : slow) EXPECT_TRUE(eventually(s.waiting, 10s)) << s.command << " not begun";

  const std::chrono::milliseconds longest = expect_others_answer_at_once(app, deck);
  std::printf("longest answer while the slow commands waited: %lld ms\n",
              static_cast<long long>(longest.count()));

  // Let go: the server closes its connections half-way through the bodies, git exits, the file
  // manager answers.
  server.reset();
  std::ofstream(bin / "git.go") << "";
  app.shell().release();
  const struct {
    bool ok;
    std::string answer;  // the JSON text, or the start of the rejection's text
  } expected[] = {
      {false, "Failed to read response: "},
      {false, "Failed to read response: "},
      {true, "true"},
      {true, "null"},
  };
  for (std::size_t i = 0; i < answers.size(); ++i) {
    ASSERT_EQ(answers[i].wait_for(30s), std::future_status::ready) << slow[i].command;
    const ipc::Answer a = answers[i].get();
    EXPECT_EQ(a.ok, expected[i].ok) << slow[i].command << ": " << a.json;
    if (a.ok) {
      EXPECT_EQ(a.json, expected[i].answer) << slow[i].command;
    } else {
      EXPECT_TRUE(text_of(a).starts_with(expected[i].answer)) << slow[i].command << ": " << a.json;
    }
  }
  // The cut download was not saved.
  EXPECT_FALSE(fs::exists(app.temp() / ("kestrova-" + std::to_string(::getuid()))));
}

// Reveals still run one at a time, in the order asked.
TEST(SlowCommands, RevealsKeepTheirOrder) {
  App app;
  std::vector<std::future<ipc::Answer>> answers;
  for (const char* path : {"/first.html", "/second.html", "/third.html"})
    answers.push_back(app.start("reveal_in_folder", {{"path", path}}));
  ASSERT_TRUE(eventually([&] { return !app.shell().revealed().empty(); }, 10s));
  app.shell().release();
  for (auto& answer : answers) {
    ASSERT_EQ(answer.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(answer.get().json, "null");
  }
  EXPECT_EQ(app.shell().revealed(),
            (std::vector<std::string>{"/first.html", "/second.html", "/third.html"}));
  EXPECT_EQ(app.shell().most_at_once(), 1u);
}

}  // namespace
}  // namespace kestrova::test
