#include "support/folder_recorder.hpp"

#include "support/descriptors.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace kestrova::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

FolderRecorder::FolderRecorder(const fs::path& root)
    : arguments_(root / "args"), descriptors_(root / "descriptors") {
  fs::create_directories(root / "data/applications");
  fs::create_directories(root / "config");
  const fs::path script = root / "record.sh";
  // The descriptors are listed first and the arguments moved into place last, each through a
  // temporary name, so once the arguments file exists both files are complete.
  std::ofstream(script) << "#!/bin/sh\n"
                        << list_descriptors_into(descriptors_) << "printf '%s\\n' \"$@\" > '"
                        << (root / "args.tmp").string() << "'\nmv '" << (root / "args.tmp").string()
                        << "' '" << arguments_.string() << "'\n";
  // owner_all includes the execute bit, which running the script through the Exec line needs.
  fs::permissions(script, fs::perms::owner_all);
  // %u hands the script the folder as one argument; NoDisplay keeps the entry out of menus.
  std::ofstream(root / "data/applications/reveal-recorder.desktop")
      << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << script.string()
      << " %u\nMimeType=inode/directory;\nNoDisplay=true\n";
  std::ofstream(root / "config/mimeapps.list")
      << "[Default Applications]\ninode/directory=reveal-recorder.desktop\n";
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  ::unsetenv("XDG_CURRENT_DESKTOP");
}

std::string FolderRecorder::wait_for_arguments(std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Polls every 20 ms; past the deadline with no file, the stream fails to open and the range
  // below is empty, which yields an empty text.
  while (!fs::exists(arguments_) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  std::ifstream in(arguments_, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kestrova::test
