#pragma once
// A private home folder per test (HOME points into a fresh scratch folder, so .kestrova/audio is
// the test's own), and the recording commands in a table, run on a runtime of their own.
#include <gtest/gtest.h>

#include <boost/json/object.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ipc/dispatcher.hpp"
#include "support/scratch_env.hpp"
#include "util/runtime.hpp"

namespace kestrova::audio::testing {

class AudioTest : public ::testing::Test {
 protected:
  AudioTest();

  const std::filesystem::path& root() const { return scratch_.root(); }
  // A deck path text; the deck itself never needs to exist.
  std::string deck() const { return (root() / "decks" / "talk.html").string(); }
  // The recordings folder of the deck at this path text.
  std::filesystem::path folder(const std::string& deck_path) const;
  std::filesystem::path folder() const { return folder(deck()); }
  std::filesystem::path audio_root() const { return scratch_.data() / "audio"; }

  // Writes a file (parents created); read() gives nothing for anything but a regular file.
  void write(const std::filesystem::path& path, const std::string& bytes) const;
  std::optional<std::string> read(const std::filesystem::path& path) const;
  // The names in a folder, sorted; empty when there is no folder.
  std::vector<std::string> names(const std::filesystem::path& path) const;

  ipc::Answer call(const std::string& command, const boost::json::object& args);
  // All calls started at once; their answers in the order of the calls.
  std::vector<ipc::Answer> call_together(
      const std::vector<std::pair<std::string, boost::json::object>>& calls);

  // save_audio of the deck's slide with these bytes (sent as Base64).
  ipc::Answer save(std::uint64_t slide, const std::string& bytes, const std::string& ext,
                   std::uint64_t duration_ms = 1500);

 private:
  test::ScratchHome scratch_{"kestrova-audio"};
  util::Runtime runtime_{2, 4};
  ipc::CommandTable table_;
};

}  // namespace kestrova::audio::testing
