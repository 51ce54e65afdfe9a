// A kernel file linked in as a deck, as an unpacked archive can carry it: a "regular file" whose
// size reads as 0 and whose content runs to hundreds of gigabytes. Every command that reads a deck
// refuses it at once with the size limit's text, and the scan lists it as an unknown deck beside
// the real one.
#include <gtest/gtest.h>

#include <boost/json/object.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "app.hpp"
#include "util/json.hpp"

namespace kestrova::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(KernelFileDeck, RefusedByEveryDeckReadAndListedUnknown) {
  App app;
  const fs::path folder = app.root() / "unpacked";
  fs::create_directories(folder);
  const std::string deck = (folder / "deck.html").string();
  std::ofstream(deck) << "<html><body><div class=\"slide\">One</div></body></html>";
  const std::string link = (folder / "talk.html").string();
  fs::create_symlink("/proc/self/pagemap", link);

  ASSERT_EQ(app.call("add_watched_folder", {{"folder", folder.string()}}).json, "null");
  const ipc::Answer scanned = app.call("scan_watched_folders");
  ASSERT_TRUE(scanned.ok) << scanned.json;
  const auto rows = util::parse_json(scanned.json);
  ASSERT_TRUE(rows && rows->is_array()) << scanned.json;
  std::map<std::string, std::string> formats;  // path to format
  for (const auto& row : rows->as_array())
    formats[std::string(row.at("path").as_string())] = row.at("format").as_string();
  EXPECT_EQ(formats, (std::map<std::string, std::string>{{deck, "kestrova"}, {link, "unknown"}}));

  const struct {
    const char* command;
    const char* key;
  } reads[] = {
      {"validate_presentation", "path"},
      {"detect_file_format", "path"},
      {"start_presentation", "filePath"},
  };
  for (const auto& r : reads) {
    const auto started = std::chrono::steady_clock::now();
    const ipc::Answer a = app.call(r.command, {{r.key, link}});
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << r.command;
    EXPECT_FALSE(a.ok) << r.command;
    EXPECT_EQ(text_of(a), "Failed to read file: larger than 512 MiB") << r.command;
  }
  EXPECT_EQ(app.call("validate_presentation", {{"path", deck}}).json,
            R"({"valid":true,"slide_count":1,"error":null,"format":"kestrova"})");
}

}  // namespace
}  // namespace kestrova::test
