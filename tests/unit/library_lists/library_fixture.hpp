#pragma once
// A private home folder per test (HOME points into a fresh temporary folder, so the data folder
// .kestrova is the test's own), a working folder to run in, and small file helpers.
#include <gtest/gtest.h>

#include <boost/json/object.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ipc/dispatcher.hpp"
#include "support/file_limit.hpp"
#include "support/scratch_env.hpp"

namespace kestrova::library::testing {

using test::in_child_with_file_limit;

// Deck texts of the three formats.
inline constexpr const char* kKestrovaDeck =
    "<html><body><div class=\"slide\"><h1>One</h1></div></body></html>";
inline constexpr const char* kTessarineDeck =
    "<html><body><section class=\"slide\"><h1>One</h1></section></body></html>";
inline constexpr const char* kUnknownDeck = "<html><body><p>No slides here</p></body></html>";

class LibraryTest : public ::testing::Test {
 protected:
  LibraryTest();
  ~LibraryTest() override;

  // Folders: root() holds home() and work(); the process runs in work() during the test.
  const std::filesystem::path& root() const { return scratch_.root(); }
  std::filesystem::path home() const { return scratch_.home(); }
  std::filesystem::path work() const { return root() / "work"; }
  std::filesystem::path data() const { return scratch_.data(); }

  // Writes a file (parents created) and returns its path as text. read() gives nothing for
  // anything but a regular file.
  std::string write(const std::filesystem::path& path, const std::string& bytes) const;
  std::string write_data(const std::string& name, const std::string& bytes) const;
  std::optional<std::string> read(const std::filesystem::path& path) const;
  std::optional<std::string> read_data(const std::string& name) const;
  std::string make_dir(const std::filesystem::path& path) const;

  // Sets the modification time (seconds and nanoseconds), keeping the access time.
  static void set_mtime(const std::filesystem::path& path, std::int64_t seconds, long nanos = 0);
  static std::int64_t mtime_of(const std::filesystem::path& path);

  std::vector<std::string> data_file_names() const;  // sorted

  // Runs a registered command with these arguments; the answer's JSON text and whether it
  // resolved.
  ipc::Answer call(const std::string& command, const boost::json::object& args = {}) const;

 private:
  test::ScratchHome scratch_{"kestrova-library"};
  std::filesystem::path previous_cwd_;
  ipc::CommandTable table_;
};

}  // namespace kestrova::library::testing
