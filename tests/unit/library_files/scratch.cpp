#include "scratch.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

namespace kestrova::library::testing {

namespace fs = std::filesystem;

Scratch::Scratch() : folder_("library-files"), path_(folder_.path()) {
  fs::create_directories(home());
  fs::create_directories(temp());
  env_.set("HOME", home().string());
  env_.set("TMPDIR", temp().string());
}

Scratch::~Scratch() {
  std::error_code ec;
  // Folders a test closed to its owner are opened again so that they can be removed.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
  }
}

std::string Scratch::write(const fs::path& relative, const std::string& bytes) const {
  const fs::path full = path_ / relative;
  fs::create_directories(full.parent_path());
  std::ofstream(full, std::ios::binary) << bytes;
  return full.string();
}

}  // namespace kestrova::library::testing
