// The command layer: names, answer forms and that nothing is read from the arguments.
#include <gtest/gtest.h>

#include <boost/json/object.hpp>

#include <filesystem>

#include "fake_home.hpp"
#include "installer/installer_commands.hpp"
#include "installer/latest_version.hpp"
#include "support/run_command.hpp"
#include "util/json.hpp"
#include "util/runtime.hpp"

namespace kestrova::installer {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;
using testing::FakeHome;

// Each test gets its own fake home, a runtime and a command table, which the constructor fills
// through register_installer_commands with the runtime's blocking handle.
class InstallerCommands : public ::testing::Test {
 protected:
  InstallerCommands() { register_installer_commands(table_, runtime_.blocking()); }

  // The arguments are parsed from JSON, and their object is passed on; the default "{}" is an
  // empty object.
  ipc::Answer call(const std::string& name, const std::string& args_json = "{}") {
    return test::run_command(table_, name, util::parse_json(args_json)->as_object());
  }

  FakeHome home_;
  util::Runtime runtime_{1, 2};
  ipc::CommandTable table_;
};

TEST_F(InstallerCommands, GetSkillStatus) {
  // The key contains "kestrova", so the version comes from its first record.
  home_.write(".claude/plugins/installed_plugins.json",
              R"({"version": 2, "plugins": {"kestrova@kestrova-app": [{"version": "1.2.0"}]}})");
  // The folder exists but has no manifest, which gives installed with a null version.
  fs::create_directories(home_.home() / ".agents/skills/kestrova");
  // An unknown argument key must not change the answer.
  const ipc::Answer answer = call("get_skill_status", R"({"ignored": 1})");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.json, R"({"claude_code":{"installed":true,"version":"1.2.0"},)"
                         R"("agent_skills":{"installed":true,"version":null}})");
}

TEST_F(InstallerCommands, GetSkillStatusWithNothingInstalled) {
  const ipc::Answer answer = call("get_skill_status");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.json, R"({"claude_code":{"installed":false,"version":null},)"
                         R"("agent_skills":{"installed":false,"version":null}})");
}

TEST_F(InstallerCommands, CheckGitAvailableAnswersABoolean) {
  // PATH names only a bin folder that does not exist yet, so no git is found. That is a normal
  // "false" answer, not a failed call.
  home_.set_path((home_.home() / "bin").string());
  EXPECT_EQ(call("check_git_available").json, "false");
  EXPECT_TRUE(call("check_git_available").ok);
  // A script that exits 0 turns the answer to true.
  home_.script("bin/git", "exit 0");
  const ipc::Answer answer = call("check_git_available");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.json, "true");
}

// The two that wait on the network or a child program never hold the command thread.
TEST_F(InstallerCommands, OnlyTheStatusIsSynchronous) {
  const struct {
    const char* name;
    bool sync;
  } cases[] = {
      {"get_skill_status", true},
      {"get_latest_version", false},
      {"check_git_available", false},
  };
  // Each command must be registered exactly one way: as a sync handler or as an async one, never
  // both.
  for (const auto& c : cases) {
    const ipc::CommandTable::Entry* entry = table_.find(c.name);
    ASSERT_NE(entry, nullptr) << c.name;
    EXPECT_EQ(static_cast<bool>(entry->sync), c.sync) << c.name;
    EXPECT_EQ(static_cast<bool>(entry->async), !c.sync) << c.name;
  }
}

TEST(SkillManifestUrl, TheRawManifestOnTheMainBranch) {
  // Only the scheme and the path suffix are checked.
  EXPECT_TRUE(SKILL_MANIFEST_URL.starts_with("https://")) << SKILL_MANIFEST_URL;
  EXPECT_TRUE(SKILL_MANIFEST_URL.ends_with("/kestrova/main/.claude-plugin/plugin.json"))
      << SKILL_MANIFEST_URL;
}

}  // namespace
}  // namespace kestrova::installer
