/*
 * Checks that the generated settings constants agree, field by field, with settings.json as read
 * when the test runs. It also pins a few release values. The file read and the parse go through
 * ASSERT, so a missing or malformed file stops the first test before any lookup.
 */
#include <gtest/gtest.h>

#include "config/settings.hpp"
#include "util/files.hpp"
#include "util/json.hpp"

namespace kestrova::config {
namespace {

namespace json = boost::json;

// The generated header carries settings.json's values, the ones the user interface reads too.
TEST(Settings, TheHeaderMatchesTheJson) {
  // KESTROVA_SETTINGS_JSON is a path the build defines, and the result is checked before it is
  // dereferenced.
  const auto text = util::read_file(KESTROVA_SETTINGS_JSON);
  ASSERT_TRUE(text);
  const auto parsed = util::parse_json(*text);
  ASSERT_TRUE(parsed);
  // as_object and at throw when the JSON has another shape or lacks a key. A renamed field
  // therefore ends the test with an exception rather than a value mismatch.
  const json::object& s = parsed->as_object();
  EXPECT_EQ(product_name, s.at("product_name").as_string());
  EXPECT_EQ(version, s.at("version").as_string());
  EXPECT_EQ(identifier, s.at("identifier").as_string());
  EXPECT_EQ(description, s.at("description").as_string());
  const json::object& w = s.at("main_window").as_object();
  EXPECT_EQ(main_window.label, w.at("label").as_string());
  EXPECT_EQ(main_window.title, w.at("title").as_string());
  // The sizes are read as int64, so a value written as a float such as 800.0 throws instead of
  // comparing equal.
  EXPECT_EQ(main_window.width, w.at("width").as_int64());
  EXPECT_EQ(main_window.height, w.at("height").as_int64());
  EXPECT_EQ(main_window.min_width, w.at("min_width").as_int64());
  EXPECT_EQ(main_window.min_height, w.at("min_height").as_int64());
  EXPECT_EQ(main_window.file_drops, w.at("file_drops").as_bool());
  EXPECT_EQ(updater_endpoint, s.at("updater").at("endpoint").as_string());
  EXPECT_EQ(updater_pubkey, s.at("updater").at("pubkey").as_string());
  EXPECT_EQ(skill_owner, s.at("skill_repository").at("owner").as_string());
  EXPECT_EQ(skill_branch, s.at("skill_repository").at("branch").as_string());
  EXPECT_EQ(app_scheme, s.at("app_scheme").as_string());
  EXPECT_EQ(default_port, s.at("default_port").as_int64());
  EXPECT_EQ(dev_server_port, s.at("dev_server_port").as_int64());
}

TEST(Settings, ReleaseValues) {
  // The split parts must agree with the string, so "0.9.3" gives 0, 9 and 3.
  EXPECT_EQ(version, "0.9.3");
  EXPECT_EQ(version_major, 0u);
  EXPECT_EQ(version_minor, 9u);
  EXPECT_EQ(version_patch, 3u);
  EXPECT_EQ(main_window.label, "main");
  EXPECT_EQ(main_window.title, "Kestrova");
  // Only the key's length and the endpoint's start and end are pinned here, not their contents.
  EXPECT_EQ(updater_pubkey.size(), 152u);
  EXPECT_TRUE(updater_endpoint.starts_with("https://"));
  EXPECT_TRUE(updater_endpoint.ends_with("/latest.json"));
}

}  // namespace
}  // namespace kestrova::config
