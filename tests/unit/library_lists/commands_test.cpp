// The library list commands through the command table: answer shapes and argument decoding.
#include <gtest/gtest.h>

#include <filesystem>

#include "library/recent_file.hpp"
#include "library_fixture.hpp"
#include "util/json.hpp"

namespace kestrova::library::testing {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

// call() runs a command through the command table and answers with an ok flag and the JSON text of
// the result or the error.
class ListCommandsTest : public LibraryTest {};

// Arguments use camelCase (slideCount), while answers use snake_case fields, and unknown argument
// keys such as extra are ignored. The newest entry is listed first. name is the text after the
// last "/" with the query kept, and format is detected from the file, giving unknown for a web
// address.
TEST_F(ListCommandsTest, RecentFileAnswers) {
  const std::string deck = write(root() / "deck.html", kTessarineDeck);
  EXPECT_EQ(call("get_recent_files").json, "[]");
  const ipc::Answer added = call("add_recent_file", {{"path", deck}, {"slideCount", 7}});
  EXPECT_TRUE(added.ok);
  EXPECT_EQ(added.json, "null");
  EXPECT_TRUE(
      call("add_recent_file",
           {{"path", "https://example.com/d/x.html?v=1"}, {"slideCount", 0}, {"extra", true}})
          .ok);

  // last_opened is set by the add command itself, so the expected JSON takes it from the stored
  // file. Index 0 is the later addition.
  const auto stored = read_recent_files(read_data("recent.json").value()).value();
  const ipc::Answer listed = call("get_recent_files");
  EXPECT_TRUE(listed.ok);
  EXPECT_EQ(listed.json, R"([{"path":"https://example.com/d/x.html?v=1","name":"x.html?v=1",)"
                         R"("last_opened":")" +
                             stored.at(0).last_opened +
                             R"(","slide_count":0,"format":"unknown"},{"path":")" + deck +
                             R"(","name":"deck.html","last_opened":")" + stored.at(1).last_opened +
                             R"(","slide_count":7,"format":"tessarine"}])");

  EXPECT_EQ(call("remove_recent_file", {{"path", deck}}).json, "null");
  EXPECT_EQ(read_recent_files(read_data("recent.json").value())->size(), 1u);
}

// Any failure answers ok=false with a JSON string holding the message. A damaged recent.json is
// reported, not replaced by an empty list. The folder argument is not trimmed, as the quoted
// spaces in the message show.
TEST_F(ListCommandsTest, ErrorsAnswerAsText) {
  write_data("recent.json", "damaged");
  const ipc::Answer got = call("get_recent_files");
  EXPECT_FALSE(got.ok);
  const json::value text = util::parse_json(got.json).value();
  ASSERT_TRUE(text.is_string());
  EXPECT_TRUE(std::string_view(text.get_string()).starts_with("Failed to parse recent files: "));

  const ipc::Answer refused = call("add_watched_folder", {{"folder", " /no/such "}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.json, R"("' /no/such ' is not a valid directory")");
}

// Each bad argument is refused before the command runs: a missing key, a wrong JSON type, a
// negative or fractional count, and even 2.0 or "2" for the integer count. Only the prefix naming
// the key and command is compared, since the detail after it differs between rows.
TEST_F(ListCommandsTest, ArgumentErrorsChangeNothing) {
  const struct {
    const char* command;
    json::object args;
    const char* answer;
  } cases[] = {
      {"add_recent_file",
       {{"slideCount", 1}},
       "invalid args `path` for command `add_recent_file`: command add_recent_file missing "
       "required key path"},
      {"add_recent_file", {}, "invalid args `path` for command `add_recent_file`: "},
      {"add_recent_file",
       {{"path", "/a.html"}},
       "invalid args `slideCount` for command `add_recent_file`: command add_recent_file missing "
       "required key slideCount"},
      {"add_recent_file",
       {{"path", "/a.html"}, {"slide_count", 1}},
       "invalid args `slideCount` for command `add_recent_file`: "},
      {"add_recent_file",
       {{"path", nullptr}, {"slideCount", 1}},
       "invalid args `path` for command `add_recent_file`: "},
      {"add_recent_file",
       {{"path", 5}, {"slideCount", 1}},
       "invalid args `path` for command `add_recent_file`: "},
      {"add_recent_file",
       {{"path", "/a.html"}, {"slideCount", -1}},
       "invalid args `slideCount` for command `add_recent_file`: "},
      {"add_recent_file",
       {{"path", "/a.html"}, {"slideCount", 1.5}},
       "invalid args `slideCount` for command `add_recent_file`: "},
      {"add_recent_file",
       {{"path", "/a.html"}, {"slideCount", 2.0}},
       "invalid args `slideCount` for command `add_recent_file`: "},
      {"add_recent_file",
       {{"path", "/a.html"}, {"slideCount", "2"}},
       "invalid args `slideCount` for command `add_recent_file`: "},
      {"remove_recent_file",
       {},
       "invalid args `path` for command `remove_recent_file`: command remove_recent_file missing "
       "required key path"},
      {"add_watched_folder",
       {{"path", "/"}},
       "invalid args `folder` for command `add_watched_folder`: command add_watched_folder "
       "missing required key folder"},
      {"add_watched_folder",
       {{"folder", nullptr}},
       "invalid args `folder` for command `add_watched_folder`: "},
      {"remove_watched_folder",
       {{"folder", json::array{"/"}}},
       "invalid args `folder` for command `remove_watched_folder`: "},
  };
  for (const auto& c : cases) {
    const ipc::Answer answer = call(c.command, c.args);
    EXPECT_FALSE(answer.ok) << c.command;
    const json::value text = util::parse_json(answer.json).value();
    ASSERT_TRUE(text.is_string()) << answer.json;
    EXPECT_TRUE(std::string_view(text.get_string()).starts_with(c.answer)) << text;
  }
  // No row reached storage, so the data folder was never created.
  EXPECT_FALSE(fs::exists(data()));
}

// Both lists start empty when no data folder exists. The trailing "/" is dropped from the stored
// folder, and a scanned deck takes last_opened from its modification time, with slide_count 0.
TEST_F(ListCommandsTest, FolderAnswers) {
  EXPECT_EQ(call("get_watched_folders").json, "[]");
  EXPECT_EQ(call("scan_watched_folders").json, "[]");

  const std::string folder = make_dir(root() / "Decks");
  write(root() / "Decks" / "a.html", kKestrovaDeck);
  set_mtime(root() / "Decks" / "a.html", 1772357400);
  EXPECT_EQ(call("add_watched_folder", {{"folder", folder + "/"}}).json, "null");
  EXPECT_EQ(call("get_watched_folders").json, "[\"" + folder + "\"]");
  EXPECT_EQ(call("scan_watched_folders").json,
            R"([{"path":")" + folder +
                R"(/a.html","name":"a.html","last_opened":"2026-03-01T09:30:00Z","slide_count":0,)"
                R"("format":"kestrova"}])");
  EXPECT_EQ(call("remove_watched_folder", {{"folder", folder}}).json, "null");
  EXPECT_EQ(call("get_watched_folders").json, "[]");
}

}  // namespace
}  // namespace kestrova::library::testing
