#include "scratch.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace kestrova::library::testing {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void restore(const char* name, const std::optional<std::string>& value) {
  if (value)
    ::setenv(name, value->c_str(), 1);
  else
    ::unsetenv(name);
}

}  // namespace

Scratch::Scratch() : old_home_(env("HOME")), old_tmpdir_(env("TMPDIR")) {
  std::string pattern = (fs::temp_directory_path() / "library-files-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = fs::canonical(pattern);
  fs::create_directories(home());
  fs::create_directories(temp());
  ::setenv("HOME", home().c_str(), 1);
  ::setenv("TMPDIR", temp().c_str(), 1);
}

Scratch::~Scratch() {
  restore("HOME", old_home_);
  restore("TMPDIR", old_tmpdir_);
  std::error_code ec;
  // Folders a test closed to its owner are opened again so that they can be removed.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
  }
  fs::remove_all(path_, ec);
}

std::string Scratch::write(const fs::path& relative, const std::string& bytes) const {
  const fs::path full = path_ / relative;
  fs::create_directories(full.parent_path());
  std::ofstream(full, std::ios::binary) << bytes;
  return full.string();
}

}  // namespace kestrova::library::testing
