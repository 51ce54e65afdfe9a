// A damaged recent.json, folders.json or notes file is kept beside itself before anything replaces
// it: the commands that read it say where, and the commands that write go on from an empty
// document, so nothing that was on disk is lost.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "library/library_commands.hpp"
#include "notes/notes_commands.hpp"
#include "support/run_command.hpp"
#include "support/scratch_env.hpp"
#include "util/path_hash.hpp"
#include "util/timestamp.hpp"

namespace kestrova::testing {
namespace {

namespace fs = std::filesystem;
namespace json = boost::json;

constexpr const char* kDeck = "/decks/talk.html";

// One stored file and the commands around it.
struct Store {
  const char* name;
  std::string file;          // relative to the data folder
  std::string read_command;  // answers the document or the error
  json::object read_args;
  std::string write_command;  // replaces the document with one new entry
  std::string read_prefix;    // "Failed to read recent files: "
  std::string parse_prefix;   // "Failed to parse recent files: "
  std::string good;           // a whole document of this kind
  std::string wrong_type;     // well-formed JSON of the wrong shape
  std::string wrong_field;    // the right shape with a field of the wrong type
};

const std::vector<Store>& stores() {
  static const std::vector<Store> all = {
      {"recent.json",
       "recent.json",
       "get_recent_files",
       {},
       "add_recent_file",
       "Failed to read recent files: ",
       "Failed to parse recent files: ",
       R"([{"path":"/a/one.html","name":"one.html","last_opened":"2026-03-01T09:30:00Z","slide_count":3,"format":null},)"
       R"({"path":"/a/two.html","name":"two.html","last_opened":"2026-03-01T09:30:00Z","slide_count":4,"format":null}])",
       R"({"path":"/a/one.html"})",
       R"([{"path":5,"name":"one.html","last_opened":"t","slide_count":3}])"},
      {"folders.json",
       "folders.json",
       "get_watched_folders",
       {},
       "add_watched_folder",
       "Failed to read folders file: ",
       "Failed to parse folders file: ",
       R"(["/srv/decks/one", "/srv/decks/two", "/srv/decks/three"])",
       R"({"folders":[]})",
       R"(["/srv/decks/one", 5])"},
      {"notes",
       "notes/" + util::file_path_hash(kDeck) + ".json",
       "load_notes",
       {{"filePath", kDeck}},
       "save_note",
       "Failed to read notes file: ",
       "Failed to parse notes file: ",
       R"({"file_path":"/decks/talk.html","slides":{"0":"first slide","1":"second slide"}})",
       R"(["first slide"])",
       R"({"file_path":"/decks/talk.html","slides":{"0":1}})"},
  };
  return all;
}

struct Damage {
  const char* what;
  std::string (*make)(const Store&);
  bool not_text;  // reported as a read failure, like the system's
};

const Damage kDamages[] = {
    {"truncated", [](const Store& s) { return s.good.substr(0, s.good.size() / 2); }, false},
    {"random bytes",
     [](const Store&) { return std::string("\x8f\xff\x00\x13 garbage \xfe\x01", 14); }, true},
    {"empty", [](const Store&) { return std::string(); }, false},
    {"wrong type", [](const Store& s) { return s.wrong_type; }, false},
    {"wrong field type", [](const Store& s) { return s.wrong_field; }, false},
};

class DamagedFilesTest : public ::testing::Test {
 protected:
  DamagedFilesTest() {
    // No sample folder is found from here, so folders.json is never seeded.
    fs::create_directories(work());
    previous_cwd_ = fs::current_path();
    fs::current_path(work());
    library::register_recent_commands(table_);
    library::register_folder_commands(table_);
    notes::register_notes_commands(table_);
  }
  ~DamagedFilesTest() override { fs::current_path(previous_cwd_); }

  fs::path data() const { return scratch_.data(); }
  fs::path work() const { return scratch_.root() / "work"; }

  ipc::Answer call(const std::string& command, const json::object& args) const {
    return test::run_command(table_, command, args);
  }
  static std::string error_text(const ipc::Answer& answer) {
    return std::string(json::parse(answer.json).as_string());
  }

  // The files kept beside `file`, by name.
  std::vector<std::string> kept_beside(const fs::path& file) const {
    std::vector<std::string> out;
    for (const std::string& name : test::sorted_names(file.parent_path())) {
      if (name.starts_with(file.filename().string() + ".damaged-")) out.push_back(name);
    }
    return out;
  }

  // A new entry through the store's write command.
  ipc::Answer write_one(const Store& store) {
    if (store.write_command == "add_recent_file") {
      return call("add_recent_file", {{"path", "/b/sample.html"}, {"slideCount", 2}});
    }
    if (store.write_command == "add_watched_folder") {
      fs::create_directories(work() / "added");
      return call("add_watched_folder", {{"folder", (work() / "added").string()}});
    }
    return call("save_note", {{"filePath", kDeck}, {"slideIndex", 0}, {"text", "typed"}});
  }
  // What the store holds after write_one, as its read command answers it.
  std::string only_new_entry(const Store& store) const {
    if (store.write_command == "add_recent_file") return "sample.html";
    if (store.write_command == "add_watched_folder") return (work() / "added").string();
    return R"({"0":"typed"})";
  }

 private:
  test::ScratchHome scratch_{"kestrova-damaged"};
  ipc::CommandTable table_;
  fs::path previous_cwd_;
};

TEST_F(DamagedFilesTest, ReadersSayWhereTheDamagedFileWasKeptAndWritersLoseNothing) {
  for (const Store& store : stores()) {
    for (const Damage& damage : kDamages) {
      SCOPED_TRACE(std::string(store.name) + ", " + damage.what);
      const fs::path file = data() / store.file;
      fs::remove_all(data());
      const std::string bytes = damage.make(store);
      test::write_file(file, bytes);

      // Reading says what the Part says, then where the file was kept; the file stays in place.
      const ipc::Answer read = call(store.read_command, store.read_args);
      ASSERT_FALSE(read.ok) << read.json;
      const std::string text = error_text(read);
      EXPECT_TRUE(text.starts_with(damage.not_text ? store.read_prefix : store.parse_prefix))
          << text;
      ASSERT_EQ(kept_beside(file).size(), 1u);
      const fs::path kept = file.parent_path() / kept_beside(file).front();
      EXPECT_TRUE(text.ends_with(" (the unreadable file was kept as " + kept.string() + ")"))
          << text;
      EXPECT_EQ(test::read_regular_file(kept), bytes);
      EXPECT_EQ(test::read_regular_file(file), bytes);

      // Reading again keeps nothing twice.
      EXPECT_EQ(error_text(call(store.read_command, store.read_args)), text);
      EXPECT_EQ(kept_beside(file).size(), 1u);

      // The next write replaces the damaged file; the kept one stays as it was.
      const ipc::Answer written = write_one(store);
      ASSERT_TRUE(written.ok) << written.json;
      EXPECT_EQ(test::read_regular_file(kept), bytes);
      const ipc::Answer again = call(store.read_command, store.read_args);
      ASSERT_TRUE(again.ok) << again.json;
      EXPECT_NE(again.json.find(only_new_entry(store)), std::string::npos) << again.json;
      EXPECT_EQ(kept_beside(file).size(), 1u);
    }
  }
}

TEST_F(DamagedFilesTest, AWriterKeepsADamagedFileThatNoReaderSawFirst) {
  for (const Store& store : stores()) {
    SCOPED_TRACE(store.name);
    const fs::path file = data() / store.file;
    fs::remove_all(data());
    test::write_file(file, store.wrong_field);
    ASSERT_TRUE(write_one(store).ok);
    ASSERT_EQ(kept_beside(file).size(), 1u);
    EXPECT_EQ(test::read_regular_file(file.parent_path() / kept_beside(file).front()),
              store.wrong_field);
  }
}

TEST_F(DamagedFilesTest, AKeptNameIsNeverOverwritten) {
  const fs::path file = data() / "recent.json";
  // Every name this second and the next few could give is taken already.
  std::vector<fs::path> taken;
  const std::uint64_t now = util::now_seconds();
  for (std::uint64_t s = now; s <= now + 3; ++s) {
    std::string stamp = util::format_timestamp(s);
    std::erase_if(stamp, [](char c) { return c == '-' || c == ':'; });
    taken.push_back(data() / ("recent.json.damaged-" + stamp));
    test::write_file(taken.back(), "older damage " + stamp);
  }
  test::write_file(file, "[{");
  const ipc::Answer read = call("get_recent_files", {});
  ASSERT_FALSE(read.ok);
  EXPECT_EQ(kept_beside(file).size(), taken.size() + 1);
  for (const fs::path& path : taken) {
    EXPECT_EQ(test::read_regular_file(path).value_or("").rfind("older damage ", 0), 0u) << path;
    EXPECT_EQ(error_text(read).find(path.string() + ")"), std::string::npos);
  }
  ASSERT_TRUE(call("add_recent_file", {{"path", "/b/sample.html"}, {"slideCount", 2}}).ok);
  EXPECT_EQ(kept_beside(file).size(), taken.size() + 1);
}

TEST_F(DamagedFilesTest, TheHomeViewsListsStillAnswerWhatTheyCanRead) {
  // A damaged folders.json leaves the recent decks readable, and the scan answers no rows.
  test::write_file(data() / "folders.json", "{");
  ASSERT_TRUE(call("add_recent_file", {{"path", "/b/sample.html"}, {"slideCount", 2}}).ok);
  EXPECT_NE(call("get_recent_files", {}).json.find("sample.html"), std::string::npos);
  const ipc::Answer scan = call("scan_watched_folders", {});
  ASSERT_TRUE(scan.ok);
  EXPECT_EQ(scan.json, "[]");

  // A damaged recent.json leaves the watched decks readable.
  fs::create_directories(work() / "decks");
  test::write_file(work() / "decks" / "watched.html", "<div class=\"slide\">One</div>");
  ASSERT_TRUE(call("add_watched_folder", {{"folder", (work() / "decks").string()}}).ok);
  test::write_file(data() / "recent.json", "[{\"path\":");
  EXPECT_FALSE(call("get_recent_files", {}).ok);
  EXPECT_NE(call("scan_watched_folders", {}).json.find("watched.html"), std::string::npos);
}

TEST_F(DamagedFilesTest, AFileTheSystemCannotReadIsNeverReplaced) {
  for (const Store& store : stores()) {
    SCOPED_TRACE(store.name);
    const fs::path file = data() / store.file;
    fs::remove_all(data());
    fs::create_directories(file / "inside");
    const ipc::Answer read = call(store.read_command, store.read_args);
    ASSERT_FALSE(read.ok);
    EXPECT_EQ(error_text(read), store.read_prefix + "Is a directory (os error 21)");
    EXPECT_FALSE(write_one(store).ok);
    EXPECT_TRUE(fs::is_directory(file / "inside"));
    EXPECT_TRUE(kept_beside(file).empty());
  }
}

}  // namespace
}  // namespace kestrova::testing
