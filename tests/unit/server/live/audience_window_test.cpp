/*
 * Tests the commands that register_audience_commands adds, which open and close the audience
 * window, run against a FakeShell that records every window call. Each command is looked up in the
 * table and run to completion on its own io_context, and its answer is checked as JSON or error
 * text. The shell's log and wait timeouts are checked too. Opening when a window exists first asks
 * it to close, waits with a timeout, and only then creates the new one, failing if the wait runs
 * out. Closing only asks, and with no shell neither command is registered.
 */
#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/json/parse.hpp>

#include <map>
#include <string>
#include <vector>

#include "server/live/audience_window.hpp"

namespace kestrova::server {
namespace {

namespace asio = boost::asio;
namespace json = boost::json;
using namespace std::chrono_literals;

// A window shell that keeps its windows in a map and logs every window call in order. A close
// request only marks the window; it disappears while someone waits for it, unless the shell is
// told to keep it (a window that never goes away).
class FakeShell : public shell::Shell {
 public:
  // Windows are keyed by label, and creating a label that exists fails, so a replacement must
  // first get the old window removed.
  std::map<std::string, shell::WindowSpec> windows;
  std::vector<std::string> log;
  // Timeouts passed to wait_destroyed, in call order.
  std::vector<std::chrono::milliseconds> waited_with;
  bool keep_closed_windows = false;
  std::string create_error;  // non-empty: create_window fails with it

  // The call is logged before any failure check, so failed creations still show in the log.
  asio::awaitable<Result<>> create_window(shell::WindowSpec spec) override {
    log.push_back("create " + spec.label);
    if (!create_error.empty()) co_return fail(create_error);
    if (windows.contains(spec.label)) co_return fail("a window labelled " + spec.label + " exists");
    windows[spec.label] = std::move(spec);
    co_return Result<>{};
  }
  asio::awaitable<bool> has_window(std::string label) override {
    co_return windows.contains(label);
  }
  // Only marks the window; it stays in windows until wait_destroyed runs.
  asio::awaitable<void> request_close(std::string label) override {
    log.push_back("close " + label);
    if (windows.contains(label)) closing_.push_back(label);
    co_return;
  }
  // Returns true at once if the window is gone. With keep_closed_windows set, it sleeps the full
  // timeout on a real timer and returns false. Otherwise it removes a window marked closing and
  // reports whether it is gone, so waiting without a close request returns false.
  asio::awaitable<bool> wait_destroyed(std::string label,
                                       std::chrono::milliseconds timeout) override {
    log.push_back("wait " + label);
    waited_with.push_back(timeout);
    if (!windows.contains(label)) co_return true;
    if (keep_closed_windows) {
      asio::steady_timer timer(co_await asio::this_coro::executor, timeout);
      co_await timer.async_wait(asio::use_awaitable);
      co_return false;
    }
    if (std::erase(closing_, label) > 0) windows.erase(label);
    co_return !windows.contains(label);
  }
  // Stubs: events are dropped, dialogs return no choice, and the other actions succeed.
  void emit(std::string, json::value) override {}
  asio::awaitable<std::optional<std::string>> open_file_dialog(shell::DialogSpec) override {
    co_return std::nullopt;
  }
  asio::awaitable<std::optional<std::string>> pick_folder_dialog(shell::DialogSpec) override {
    co_return std::nullopt;
  }
  asio::awaitable<std::optional<std::string>> save_file_dialog(shell::DialogSpec) override {
    co_return std::nullopt;
  }
  Result<> open_url(std::string_view) override { return {}; }
  Result<> reveal_in_folder(std::string_view) override { return {}; }
  void restart() override {}

 private:
  // Labels marked by request_close and not yet destroyed.
  std::vector<std::string> closing_;
};

class AudienceCommandsTest : public ::testing::Test {
 protected:
  // Replaces the table, so the commands are registered once, with a custom wait timeout.
  void register_with(std::chrono::milliseconds timeout) {
    table_ = {};
    register_audience_commands(table_, &shell_, timeout);
  }
  // Registers with the default timeout, which shows up as 5000 ms in the replace test.
  void SetUp() override { register_audience_commands(table_, &shell_); }

  // Runs one command to its answer: the JSON text of the value, or the error text.
  struct Ran {
    bool ok;
    std::string text;
  };
  // Only async entries can run; an unknown or sync command comes back as failure text. An error
  // outcome gives its text, and a value is serialized, so a void answer reads "null".
  Ran call(const std::string& name, const std::string& args_json) {
    const ipc::CommandTable::Entry* entry = table_.find(name);
    if (entry == nullptr || !entry->async) return {false, "not an async command: " + name};
    json::object args = json::parse(args_json).as_object();
    // A fresh io_context per call; run() returns once the task and any timer it started are done.
    asio::io_context io;
    // As the dispatcher does: the arguments live until the command's task has finished.
    auto task = [&]() -> asio::awaitable<ipc::Outcome> {
      co_return co_await entry->async(ipc::Args(args, name));
    };
    auto future = asio::co_spawn(io, task, asio::use_future);
    io.run();
    ipc::Outcome outcome = future.get();
    if (!outcome) return {false, outcome.error().text};
    return {true, json::serialize(*outcome)};
  }

  FakeShell shell_;
  ipc::CommandTable table_;
};

TEST_F(AudienceCommandsTest, OpensTheAudienceWindowOnTheWrapperPage) {
  Ran ran = call("open_audience_window", R"({"port":9527})");
  ASSERT_TRUE(ran.ok) << ran.text;
  EXPECT_EQ(ran.text, "null");
  ASSERT_EQ(shell_.windows.size(), 1u);
  const shell::WindowSpec& spec = shell_.windows.at("audience");
  EXPECT_EQ(spec.label, "audience");
  // The expected title uses an em dash between the two words.
  EXPECT_EQ(spec.title, "Kestrova \xE2\x80\x94 Audience");  // em dash U+2014
  EXPECT_EQ(spec.width, 1920);
  EXPECT_EQ(spec.height, 1080);
  EXPECT_EQ(spec.url, "http://localhost:9527/audience");
  EXPECT_EQ(shell_.log, (std::vector<std::string>{"create audience"}));
}

TEST_F(AudienceCommandsTest, PortIsWrittenInDecimalWithoutPadding) {
  // The port is formatted in decimal with no padding, even at 0 and 65535.
  EXPECT_EQ(audience_url(0), "http://localhost:0/audience");
  EXPECT_EQ(audience_url(80), "http://localhost:80/audience");
  EXPECT_EQ(audience_url(65535), "http://localhost:65535/audience");
}

// Missing, out of range, negative, string, fractional and null ports are all refused before any
// shell call, so the log stays empty.
TEST_F(AudienceCommandsTest, RejectsAPortThatIsMissingOrNotSixteenBits) {
  const char* prefix = "invalid args `port` for command `open_audience_window`: ";
  for (const char* args : {R"({})", R"({"port":65536})", R"({"port":-1})", R"({"port":"9527"})",
                           R"({"port":95.5})", R"({"port":null})"}) {
    SCOPED_TRACE(args);
    Ran ran = call("open_audience_window", args);
    EXPECT_FALSE(ran.ok);
    EXPECT_EQ(ran.text.rfind(prefix, 0), 0u) << ran.text;
  }
  EXPECT_TRUE(shell_.windows.empty());
  EXPECT_TRUE(shell_.log.empty());
}

TEST_F(AudienceCommandsTest, OpeningAgainReplacesTheWindowAfterItIsGone) {
  ASSERT_TRUE(call("open_audience_window", R"({"port":9527})").ok);
  shell_.log.clear();

  Ran ran = call("open_audience_window", R"({"port":9600})");
  ASSERT_TRUE(ran.ok) << ran.text;
  // The old window is asked to close and waited for (5 s at most) before the new one is created.
  EXPECT_EQ(shell_.log,
            (std::vector<std::string>{"close audience", "wait audience", "create audience"}));
  // Only one wait happens, using the default timeout.
  EXPECT_EQ(shell_.waited_with, (std::vector<std::chrono::milliseconds>{5000ms}));
  ASSERT_EQ(shell_.windows.size(), 1u);
  EXPECT_EQ(shell_.windows.at("audience").url, "http://localhost:9600/audience");
}

// With a 20 ms timeout and a window that never goes away, the command fails without creating
// anything, and the old window and its URL remain.
TEST_F(AudienceCommandsTest, GivesUpWhenTheOldWindowDoesNotGoAway) {
  register_with(20ms);
  ASSERT_TRUE(call("open_audience_window", R"({"port":9527})").ok);
  shell_.keep_closed_windows = true;
  shell_.log.clear();

  Ran ran = call("open_audience_window", R"({"port":9600})");
  EXPECT_FALSE(ran.ok);
  EXPECT_EQ(ran.text,
            "Failed to open audience window: the previous audience window did not close in time");
  EXPECT_EQ(shell_.waited_with, (std::vector<std::chrono::milliseconds>{20ms}));
  EXPECT_EQ(shell_.log, (std::vector<std::string>{"close audience", "wait audience"}));
  EXPECT_EQ(shell_.windows.at("audience").url, "http://localhost:9527/audience");
}

TEST_F(AudienceCommandsTest, ReportsTheShellsCreationError) {
  shell_.create_error = "cannot open display";
  Ran ran = call("open_audience_window", R"({"port":9527})");
  EXPECT_FALSE(ran.ok);
  // The shell's text is passed through after the command's own prefix, and no window is left
  // behind.
  EXPECT_EQ(ran.text, "Failed to open audience window: cannot open display");
  EXPECT_TRUE(shell_.windows.empty());
}

TEST_F(AudienceCommandsTest, CloseAsksTheWindowToCloseWithoutWaiting) {
  ASSERT_TRUE(call("open_audience_window", R"({"port":9527})").ok);
  shell_.log.clear();

  Ran ran = call("close_audience_window", R"({})");
  ASSERT_TRUE(ran.ok) << ran.text;
  EXPECT_EQ(ran.text, "null");
  // Close sends only a close request and no wait, so the marked window is still in the map.
  EXPECT_EQ(shell_.log, (std::vector<std::string>{"close audience"}));
}

TEST_F(AudienceCommandsTest, CloseWithoutAWindowAnswersNullAndChangesNothing) {
  shell_.windows["main"] = shell::WindowSpec{.label = "main"};
  Ran ran = call("close_audience_window", R"({"unused":1})");
  ASSERT_TRUE(ran.ok) << ran.text;
  EXPECT_EQ(ran.text, "null");
  // The shell is not even asked to close a window that is not there.
  EXPECT_TRUE(shell_.log.empty());
  EXPECT_EQ(shell_.windows.size(), 1u);
  EXPECT_TRUE(shell_.windows.contains("main"));
}

TEST(AudienceCommands, AreNotRegisteredWithoutAShell) {
  ipc::CommandTable table;
  register_audience_commands(table, nullptr);
  // With a null shell, neither command is added to the table.
  EXPECT_EQ(table.find("open_audience_window"), nullptr);
  EXPECT_EQ(table.find("close_audience_window"), nullptr);
}

}  // namespace
}  // namespace kestrova::server
