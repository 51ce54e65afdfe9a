#pragma once
// Stands in for the desktop's default application for folders (inode/directory): a script that
// writes the arguments it was started with, one per line, to `arguments()`, after the listing of
// the descriptors it was started with to `descriptors()` (support/descriptors.hpp). GLib reads the
// default applications once per process, so install it before anything asks for them.
#include <chrono>
#include <filesystem>
#include <string>

namespace kestrova::test {

class FolderRecorder {
 public:
  // Lays the script, its desktop entry and mimeapps.list out under `root` and points
  // XDG_DATA_HOME and XDG_CONFIG_HOME there (XDG_CURRENT_DESKTOP is unset).
  explicit FolderRecorder(const std::filesystem::path& root);

  // Where the script writes (renamed into place once complete).
  const std::filesystem::path& arguments() const { return arguments_; }
  const std::filesystem::path& descriptors() const { return descriptors_; }
  // Waits for the script to have run; its arguments, or "" if it did not in time.
  std::string wait_for_arguments(
      std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;

 private:
  std::filesystem::path arguments_;
  std::filesystem::path descriptors_;
};

}  // namespace kestrova::test
