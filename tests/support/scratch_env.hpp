#pragma once
// A fresh folder for one test, removed afterwards, environment variables set for the test and
// restored afterwards, a private home folder built of both, and small file helpers.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrova::test {

// Sets variables for its lifetime; the earlier values (or their absence) come back afterwards.
class EnvOverride {
 public:
  EnvOverride() = default;
  ~EnvOverride();
  EnvOverride(const EnvOverride&) = delete;
  EnvOverride& operator=(const EnvOverride&) = delete;

  void set(const char* name, const std::string& value);

 private:
  struct Saved {
    std::string name;
    std::optional<std::string> value;
  };
  std::vector<Saved> saved_;
};

// A new folder under the temporary folder named PREFIX-XXXXXX, as its canonical path; removed with
// everything in it when the object goes (folders a test closed to its owner are opened first).
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A scratch folder with home/ in it and HOME pointing there, so that the data folder ~/.kestrova is
// the test's own; HOME and whatever else set() changes come back afterwards.
class ScratchHome {
 public:
  explicit ScratchHome(const std::string& prefix);

  const std::filesystem::path& root() const { return folder_.path(); }
  std::filesystem::path home() const { return root() / "home"; }
  std::filesystem::path data() const { return home() / ".kestrova"; }
  void set(const char* name, const std::string& value) { env_.set(name, value); }

 private:
  ScratchFolder folder_;
  EnvOverride env_;
};

// Writes the bytes to the file (its folders created, an earlier file replaced); answers its path.
std::string write_file(const std::filesystem::path& path, const std::string& bytes);
// The bytes of a regular file; nothing for anything else or nothing there.
std::optional<std::string> read_regular_file(const std::filesystem::path& path);
// The names in a folder, sorted; empty when there is no folder.
std::vector<std::string> sorted_names(const std::filesystem::path& folder);

}  // namespace kestrova::test
