#pragma once
// A private home folder per test (HOME points into a fresh temporary folder, so .kestrova/notes is
// the test's own), a folder for decks, and the notes commands in a table.
#include <gtest/gtest.h>

#include <boost/json/object.hpp>

#include <filesystem>
#include <optional>
#include <string>

#include "ipc/dispatcher.hpp"
#include "support/scratch_env.hpp"

namespace kestrova::notes::testing {

class NotesTest : public ::testing::Test {
 protected:
  NotesTest();

  std::filesystem::path home() const { return scratch_.home(); }
  std::filesystem::path decks() const { return scratch_.root() / "decks"; }
  std::filesystem::path notes_folder() const { return scratch_.data() / "notes"; }
  // Where the notes of the deck at this path text are kept.
  std::filesystem::path notes_file(const std::string& deck_path) const;

  // Writes a file (parents created) and returns its path as text; read() gives nothing for
  // anything but a regular file.
  std::string write(const std::filesystem::path& path, const std::string& bytes) const;
  std::optional<std::string> read(const std::filesystem::path& path) const;

  ipc::Answer call(const std::string& command, const boost::json::object& args) const;

 private:
  test::ScratchHome scratch_{"kestrova-notes"};
  ipc::CommandTable table_;
};

// A slide element holding one notes block.
std::string notes_slide(const std::string& data_slide, const std::string& block_json);

}  // namespace kestrova::notes::testing
