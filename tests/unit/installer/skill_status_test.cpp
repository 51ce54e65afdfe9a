// Where the agent skill is found: the plugin registry's shapes, the order of the skills folders,
// and the manifest's version.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fake_home.hpp"
#include "installer/skill_status.hpp"
#include "util/json.hpp"

namespace kestrova::installer {
namespace {

namespace fs = std::filesystem;
using testing::FakeHome;

// The plugin registry path, relative to the home folder.
constexpr const char* kRegistry = ".claude/plugins/installed_plugins.json";

// Each search resumes after the inserted text, so a replacement that contains `from` is not
// expanded again.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// name becomes the suffix of the parameterised test name, and expected is compared with both
// status calls.
struct RegistryCase {
  const char* name;
  // The registry's text; "@HOME@" stands for the fake home folder. nullptr: no registry file.
  const char* registry;
  // Skill copies (folder under the home, version) the registry may point to.
  std::vector<std::pair<std::string, std::string>> copies;
  AgentInstallInfo expected;
};

// By these cases, a key matches when it contains "kestrova" with that exact case, and only the
// first matching key in byte order counts. Its value must be an array whose first element is an
// object. That object's string "version" wins; otherwise its string "installPath" is read for a
// manifest. Malformed JSON or a missing "plugins" object means not installed.
const RegistryCase kRegistryCases[] = {
    {"NoRegistry", nullptr, {}, {false, std::nullopt}},
    {"NotJson", "{\"plugins\": {\"kestrova\": [", {}, {false, std::nullopt}},
    {"InvalidUtf8",
     "{\"plugins\": {\"kestrova\": [{\"version\": \"\xff\"}]}}",
     {},
     {false, std::nullopt}},
    {"DuplicateKeysAreNotJson",
     R"({"plugins": {"kestrova": [{"version": "1.0.0"}], "kestrova": []}})",
     {},
     {false, std::nullopt}},
    {"TopLevelArray", R"([{"plugins": {"kestrova": []}}])", {}, {false, std::nullopt}},
    {"NoPlugins", R"({"version": 2, "repositories": {"kestrova": []}})", {}, {false, std::nullopt}},
    {"PluginsNotAnObject",
     R"({"plugins": [{"kestrova": [{"version": "1.0.0"}]}]})",
     {},
     {false, std::nullopt}},
    {"NoMatchingKey",
     R"({"plugins": {"other@market": [{"version": "1.0.0"}]}})",
     {},
     {false, std::nullopt}},
    {"OtherLetterCaseDoesNotMatch",
     R"({"plugins": {"Kestrova@market": [{"version": "1.0.0"}]}})",
     {},
     {false, std::nullopt}},
    {"SubstringMatches",
     R"({"plugins": {"my-kestrova-skill@market": [{"version": "1.4.0"}]}})",
     {},
     {true, "1.4.0"}},
    {"VersionOfTheFirstRecord",
     R"({"plugins": {"kestrova@m": [{"version": "2.0.1"}, {"version": "1.0.0"}]}})",
     {},
     {true, "2.0.1"}},
    {"TwoMatchesInReverseFileOrder",
     R"({"plugins": {"kestrova@zeta": [{"version": "9.0.0"}], "kestrova@alpha": [{"version": "1.0.0"}]}})",
     {},
     {true, "1.0.0"}},
    // Only the first key in byte order is considered, though a later one has a version.
    {"FirstMatchWithoutVersionDecides",
     R"({"plugins": {"kestrova@b": [{"version": "9.0.0"}], "kestrova@a": []}})",
     {},
     {true, std::nullopt}},
    // Byte order: upper case before lower case, and any non-ASCII byte after ASCII.
    {"ByteOrderUpperCaseFirst",
     R"({"plugins": {"a-kestrova": [{"version": "lower"}], "Z-kestrova": [{"version": "upper"}]}})",
     {},
     {true, "upper"}},
    {"ByteOrderNonAsciiLast",
     R"({"plugins": {"é-kestrova": [{"version": "accent"}], "z-kestrova": [{"version": "ascii"}]}})",
     {},
     {true, "ascii"}},
    {"NonMatchingKeysBeforeAreSkipped",
     R"({"plugins": {"aaa@m": [{"version": "0.1.0"}], "kestrova@m": [{"version": "3.0.0"}]}})",
     {},
     {true, "3.0.0"}},
    {"EmptyArray", R"({"plugins": {"kestrova@market": []}})", {}, {true, std::nullopt}},
    {"ObjectValue",
     R"({"plugins": {"kestrova@market": {"version": "1.0.0"}}})",
     {},
     {true, std::nullopt}},
    {"StringValue", R"({"plugins": {"kestrova@market": "1.0.0"}})", {}, {true, std::nullopt}},
    {"FirstRecordNotAnObject",
     R"({"plugins": {"kestrova@m": ["1.0.0", {"version": "2.0.0"}]}})",
     {},
     {true, std::nullopt}},
    {"FirstRecordWithNeither",
     R"({"plugins": {"kestrova@m": [{"scope": "user"}]}})",
     {},
     {true, std::nullopt}},
    {"VersionBesideInstallPath",
     R"({"plugins": {"kestrova@m": [{"installPath": "@HOME@/cache/kestrova", "version": "2.0.1"}]}})",
     {{"cache/kestrova", "5.5.5"}},
     {true, "2.0.1"}},
    {"OnlyInstallPathWithManifest",
     R"({"plugins": {"kestrova@m": [{"installPath": "@HOME@/cache/kestrova"}]}})",
     {{"cache/kestrova", "1.7.2"}},
     {true, "1.7.2"}},
    {"OnlyInstallPathWithoutManifest",
     R"({"plugins": {"kestrova@m": [{"installPath": "@HOME@/cache/missing"}]}})",
     {{"cache/kestrova", "1.7.2"}},
     {true, std::nullopt}},
    // A "version" that is no string does not hide the copy's manifest.
    {"NumericVersionFallsBackToInstallPath",
     R"({"plugins": {"kestrova@m": [{"version": 3, "installPath": "@HOME@/cache/kestrova"}]}})",
     {{"cache/kestrova", "1.7.2"}},
     {true, "1.7.2"}},
    {"InstallPathNotAString",
     R"({"plugins": {"kestrova@m": [{"installPath": ["@HOME@/cache"]}]}})",
     {{"cache", "1.7.2"}},
     {true, std::nullopt}},
};

class RegistryShapes : public ::testing::TestWithParam<RegistryCase> {};

// Each case builds a fresh home, so copies and registries from other cases never leak in.
TEST_P(RegistryShapes, DecideTheClaudeCodeFamily) {
  const RegistryCase& c = GetParam();
  FakeHome home;
  // Copies are made first so that installPath values in the registry can point at them.
  for (const auto& [folder, version] : c.copies) home.skill_copy(folder, version);
  // The home folder differs in each test, so the placeholder is replaced with its real path.
  if (c.registry != nullptr)
    home.write(kRegistry, replace_all(c.registry, "@HOME@", home.home().string()));

  EXPECT_EQ(claude_code_status(home.home()), c.expected);
  // This call finds the home through HOME, which FakeHome points at the same folder, so both
  // results must agree.
  auto status = get_skill_status();  // through HOME
  ASSERT_TRUE(status);
  EXPECT_EQ(status->claude_code, c.expected);
  // No skills folder is ever created in these cases, so the other family is always not installed.
  EXPECT_EQ(status->agent_skills, (AgentInstallInfo{false, std::nullopt}));
}

// Test names come from each case's name field, so those names must be valid test-name identifiers.
INSTANTIATE_TEST_SUITE_P(Installer, RegistryShapes, ::testing::ValuesIn(kRegistryCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SkillsFolders, NoneExists) {
  FakeHome home;
  // A skill with another name in a skills folder does not count.
  fs::create_directories(home.home() / ".gemini/skills/other");
  EXPECT_EQ(agent_skills_status(home.home()), (AgentInstallInfo{false, std::nullopt}));
}

TEST(SkillsFolders, EachFolderCountsAlone) {
  // Each folder gets its own home, so each is checked with no other folder present.
  for (const char* folder :
       {".gemini/skills/kestrova", ".codex/skills/kestrova", ".agents/skills/kestrova"}) {
    FakeHome home;
    home.skill_copy(folder, "0.4.0");
    EXPECT_EQ(agent_skills_status(home.home()), (AgentInstallInfo{true, "0.4.0"})) << folder;
  }
}

TEST(SkillsFolders, TheFirstThatExistsDecides) {
  FakeHome home;
  // The search order is .gemini, then .codex, then .agents: .codex beats .agents, and adding
  // .gemini then beats .codex.
  home.skill_copy(".agents/skills/kestrova", "3.0.0");
  home.skill_copy(".codex/skills/kestrova", "2.0.0");
  EXPECT_EQ(agent_skills_status(home.home()), (AgentInstallInfo{true, "2.0.0"}));
  home.skill_copy(".gemini/skills/kestrova", "1.0.0");
  EXPECT_EQ(agent_skills_status(home.home()), (AgentInstallInfo{true, "1.0.0"}));
}

TEST(SkillsFolders, AFirstFolderWithoutManifestStillDecides) {
  FakeHome home;
  // An existing first folder decides even without a manifest: the answer is installed with a null
  // version, and there is no fall-through to .codex.
  fs::create_directories(home.home() / ".gemini/skills/kestrova");
  home.skill_copy(".codex/skills/kestrova", "2.0.0");
  EXPECT_EQ(agent_skills_status(home.home()), (AgentInstallInfo{true, std::nullopt}));
}

TEST(SkillsFolders, AnyKindOfEntryCounts) {
  FakeHome home;
  // A plain file at the folder path also counts as existing.
  home.write(".gemini/skills/kestrova", "not a folder");
  home.skill_copy(".codex/skills/kestrova", "2.0.0");
  EXPECT_EQ(agent_skills_status(home.home()), (AgentInstallInfo{true, std::nullopt}));
}

TEST(SkillsFolders, ALinkToACopyIsFollowed) {
  FakeHome home;
  const fs::path copy = home.skill_copy("src/kestrova-skill", "1.9.0");
  fs::create_directories(home.home() / ".codex/skills");
  // The link is followed, so the version comes from its target. Because .codex is searched before
  // .agents, the linked copy's version wins.
  fs::create_directory_symlink(copy, home.home() / ".codex/skills/kestrova");
  home.skill_copy(".agents/skills/kestrova", "0.1.0");
  EXPECT_EQ(agent_skills_status(home.home()), (AgentInstallInfo{true, "1.9.0"}));
}

TEST(SkillsFolders, ADanglingLinkDoesNotCount) {
  FakeHome home;
  fs::create_directories(home.home() / ".gemini/skills");
  // A link to nothing counts as absent, so the search goes on to .agents.
  fs::create_directory_symlink(home.home() / "gone", home.home() / ".gemini/skills/kestrova");
  home.skill_copy(".agents/skills/kestrova", "0.1.0");
  EXPECT_EQ(agent_skills_status(home.home()), (AgentInstallInfo{true, "0.1.0"}));
}

TEST(ReadVersion, OnlyATopLevelStringVersion) {
  struct Case {
    const char* manifest;
    std::optional<std::string> expected;
  };
  // Only a top-level string counts, and an empty string is a valid version. Invalid JSON,
  // including an empty file, gives no version.
  const Case cases[] = {
      {R"({"name": "kestrova", "version": "1.2.3-beta"})", "1.2.3-beta"},
      {R"({"version": ""})", ""},
      {R"({"version": 3})", std::nullopt},
      {R"({"version": null})", std::nullopt},
      {R"({"name": "kestrova"})", std::nullopt},
      {R"({"meta": {"version": "1.0.0"}})", std::nullopt},
      {R"([{"version": "1.0.0"}])", std::nullopt},
      {R"("1.0.0")", std::nullopt},
      {R"({"version": "1.0.0",)", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    FakeHome home;
    home.write("copy/.claude-plugin/plugin.json", c.manifest);
    EXPECT_EQ(read_version(home.home() / "copy"), c.expected) << c.manifest;
  }
}

TEST(ReadVersion, NoManifest) {
  FakeHome home;
  EXPECT_EQ(read_version(home.home() / "copy"), std::nullopt);
  // A folder where the manifest should be is no manifest.
  fs::create_directories(home.home() / "copy/.claude-plugin/plugin.json");
  EXPECT_EQ(read_version(home.home() / "copy"), std::nullopt);
}

TEST(ReadVersion, ARelativeFolderCountsFromTheCurrentDirectory) {
  FakeHome home;
  home.skill_copy("copy", "1.0.0");
  const fs::path before = fs::current_path();
  fs::current_path(home.home());
  const auto version = read_version("copy");
  // The working directory is restored before the check, so later tests in this process run from
  // the original directory.
  fs::current_path(before);
  EXPECT_EQ(version, "1.0.0");
}

TEST(InstallStatusJson, KeysInOrderAndNullForNoVersion) {
  // Keys come out in the order claude_code then agent_skills, each with installed before version;
  // a missing version becomes null.
  EXPECT_EQ(util::to_json(to_json_value(InstallStatus{{true, "1.2.0"}, {false, std::nullopt}})),
            R"({"claude_code":{"installed":true,"version":"1.2.0"},)"
            R"("agent_skills":{"installed":false,"version":null}})");
  // A quote inside a version is escaped in the output.
  EXPECT_EQ(util::to_json(to_json_value(InstallStatus{{true, std::nullopt}, {true, "a\"b"}})),
            R"({"claude_code":{"installed":true,"version":null},)"
            R"("agent_skills":{"installed":true,"version":"a\"b"}})");
}

}  // namespace
}  // namespace kestrova::installer
