#pragma once
// A fresh folder for one test, removed afterwards, and environment variables set for the test and
// restored afterwards.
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
// everything in it when the object goes.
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

}  // namespace kestrova::test
