// The command layer: argument keys, answer forms, and what reaches the shell for the dialogs and
// for revealing a file.
#include <gtest/gtest.h>

#include <boost/json/object.hpp>

#include <deque>

#include "library/library_commands.hpp"
#include "scratch.hpp"
#include "support/run_command.hpp"
#include "util/json.hpp"
#include "util/runtime.hpp"

namespace kestrova::library {
namespace {

namespace asio = boost::asio;
namespace json = boost::json;
using testing::Scratch;

// Answers dialogs from a queue (empty: cancelled) and records what it was asked.
class ScriptedShell final : public shell::Shell {
 public:
  // The window and event members do nothing. Only the dialogs and reveal_in_folder have behaviour
  // the tests read.
  asio::awaitable<Result<>> create_window(shell::WindowSpec) override { co_return Result<>(); }
  asio::awaitable<bool> has_window(std::string) override { co_return false; }
  asio::awaitable<void> request_close(std::string) override { co_return; }
  asio::awaitable<bool> wait_destroyed(std::string, std::chrono::milliseconds) override {
    co_return true;
  }
  void emit(std::string, json::value) override {}
  // All three dialogs share answer(), tagged with a kind that the Dialogs test checks.
  asio::awaitable<std::optional<std::string>> open_file_dialog(shell::DialogSpec spec) override {
    co_return answer("open", std::move(spec));
  }
  asio::awaitable<std::optional<std::string>> pick_folder_dialog(shell::DialogSpec spec) override {
    co_return answer("folder", std::move(spec));
  }
  asio::awaitable<std::optional<std::string>> save_file_dialog(shell::DialogSpec spec) override {
    co_return answer("save", std::move(spec));
  }
  Result<> open_url(std::string_view) override { return {}; }
  // The path is recorded before reveal_error is checked, so a failed reveal is recorded too.
  Result<> reveal_in_folder(std::string_view path) override {
    revealed.emplace_back(path);
    if (reveal_error) return fail(*reveal_error);
    return {};
  }
  void restart() override {}

  // Answers are used front first, one per dialog; a nullopt entry means the dialog was cancelled.
  std::deque<std::optional<std::string>> answers;
  // Each dialog request's kind and spec, in call order.
  std::vector<std::pair<std::string, shell::DialogSpec>> asked;
  std::vector<std::string> revealed;
  std::optional<std::string> reveal_error;

 private:
  // An empty queue answers nullopt, just like a cancelled dialog. Every request is recorded either
  // way.
  std::optional<std::string> answer(const char* kind, shell::DialogSpec spec) {
    asked.emplace_back(kind, std::move(spec));
    if (answers.empty()) return std::nullopt;
    auto next = std::move(answers.front());
    answers.pop_front();
    return next;
  }
};

class LibraryCommandsTest : public ::testing::Test {
 protected:
  LibraryCommandsTest() {
    // The body runs after all members are constructed, so shell_ and runtime_ exist when the
    // commands are registered.
    register_deck_commands(table_, &shell_, runtime_.blocking());
    register_picker_commands(table_, &shell_);
  }

  // The answer as the dispatcher would send it: {ok, JSON text}.
  ipc::Answer call(const std::string& name, const std::string& args_json = "{}") {
    // The parse result is dereferenced without a check, so args_json must be a valid JSON object.
    return test::run_command(table_, name, util::parse_json(args_json)->as_object());
  }

  Scratch scratch_;
  ScriptedShell shell_;
  util::Runtime runtime_{1, 2};
  ipc::CommandTable table_;
};

// Builds the object with the JSON writer, so a path containing quotes or backslashes comes out
// escaped.
std::string args_with(const char* key, const std::string& value) {
  return util::to_json(json::object{{key, value}});
}

TEST_F(LibraryCommandsTest, AnswersAndArguments) {
  const std::string deck = scratch_.write("deck.html", testing::kTwoSlideDeck);
  const struct {
    std::string command;
    std::string args;
    bool ok;
    std::string json;
  } cases[] = {
      {"validate_presentation", args_with("path", deck), true,
       R"({"valid":true,"slide_count":2,"error":null,"format":"kestrova"})"},
      {"validate_presentation", "{}", false,
       R"("invalid args `path` for command `validate_presentation`: command validate_presentation missing required key path")"},
      {"validate_presentation", R"({"path":null})", false, ""},
      {"detect_file_format", args_with("path", deck), true, R"("kestrova")"},
      {"detect_file_format", args_with("path", deck + ".missing"), true, R"("unknown")"},
      {"download_presentation", args_with("url", "ftp://example.com/deck.html"), false,
       R"("URL must start with http:// or https://")"},
      {"download_presentation", R"({"uri":"https://example.com"})", false, ""},
      {"delete_file", args_with("path", "/x/deck.HTML"), false,
       R"("Can only delete HTML presentation files")"},
      {"get_onboarding_complete", "{}", true, "false"},
      {"set_onboarding_complete", "{}", true, "null"},
      {"get_onboarding_complete", "{}", true, "true"},
      {"reveal_in_folder", R"({"path":"/no/such/file.html"})", true, "null"},
      {"reveal_in_folder", "{}", false, ""},
  };
  // An empty json field means only ok is checked, not the rejection text. The cases share state
  // and run in order: get_onboarding_complete answers false before set_onboarding_complete and
  // true after it.
  for (const auto& c : cases) {
    const ipc::Answer a = call(c.command, c.args);
    EXPECT_EQ(a.ok, c.ok) << c.command << " " << c.args << ": " << a.json;
    if (!c.json.empty()) {
      EXPECT_EQ(a.json, c.json) << c.command << " " << c.args;
    }
  }
  // Only one reveal reached the shell: the call without a path was rejected first, and a path to a
  // missing file is still passed on.
  EXPECT_EQ(shell_.revealed, std::vector<std::string>{"/no/such/file.html"});
}

TEST_F(LibraryCommandsTest, RevealFailureIsTheShellsText) {
  // The shell's failure text becomes the answer unchanged.
  shell_.reveal_error = "Failed to reveal in file manager: no handler";
  const ipc::Answer a = call("reveal_in_folder", R"({"path":"/tmp/x.html"})");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.json, R"("Failed to reveal in file manager: no handler")");
}

TEST_F(LibraryCommandsTest, Dialogs) {
  const struct {
    const char* command;
    std::optional<std::string> chosen;
    bool ok;
    std::string json;
  } cases[] = {
      {"open_file", std::nullopt, true, "null"},
      {"open_file", "/home/me/talk.html", true, R"("/home/me/talk.html")"},
      {"open_file", "relative/talk.htm", true, R"("relative/talk.htm")"},  // not canonicalised
      {"open_file", "/home/me/\xff.html", false, R"("File path contains invalid UTF-8")"},
      {"pick_folder", std::nullopt, true, "null"},
      {"pick_folder", "/home/me/Decks", true, R"("/home/me/Decks")"},
      {"pick_folder", "/home/me/\xc3", false, R"("Folder path contains invalid UTF-8")"},
  };
  for (const auto& c : cases) {
    // Each case queues exactly one answer, with nullopt standing for cancel.
    shell_.answers = {c.chosen};
    const ipc::Answer a = call(c.command);
    EXPECT_EQ(a.ok, c.ok) << c.command;
    EXPECT_EQ(a.json, c.json) << c.command;
  }
  // There is one request per case, including the ones rejected for invalid UTF-8, so the UTF-8
  // check comes after the dialog returns.
  ASSERT_EQ(shell_.asked.size(), std::size(cases));
  for (const auto& [kind, spec] : shell_.asked) {
    // No dialog is given a default path.
    EXPECT_FALSE(spec.default_path);
    if (kind == "open") {
      EXPECT_EQ(spec.title, "Open HTML Presentation");
      ASSERT_EQ(spec.filters.size(), 1u);
      EXPECT_EQ(spec.filters[0].name, "HTML Files");
      EXPECT_EQ(spec.filters[0].extensions, (std::vector<std::string>{"html", "htm"}));
    } else {
      EXPECT_EQ(kind, "folder");
      EXPECT_EQ(spec.title, "Select Presentation Folder");
      EXPECT_TRUE(spec.filters.empty());
    }
  }
}

// With a null shell, the three commands that need one are not registered at all, while the others
// still are.
TEST(LibraryCommandsWithoutShell, LeaveOutWhatNeedsIt) {
  util::Runtime runtime(1, 1);
  ipc::CommandTable table;
  register_deck_commands(table, nullptr, runtime.blocking());
  register_picker_commands(table, nullptr);
  for (const char* name :
       {"validate_presentation", "detect_file_format", "download_presentation", "delete_file",
        "get_onboarding_complete", "set_onboarding_complete", "load_sample_presentation"})
    EXPECT_NE(table.find(name), nullptr) << name;
  for (const char* name : {"reveal_in_folder", "open_file", "pick_folder"})
    EXPECT_EQ(table.find(name), nullptr) << name;
}

}  // namespace
}  // namespace kestrova::library
