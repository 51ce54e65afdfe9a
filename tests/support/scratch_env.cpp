/*
 * Provides per-test scaffolding: EnvOverride records each variable's earlier value before setting
 * it and restores them all when destroyed; ScratchFolder makes a unique temporary folder and
 * removes it with its content; ScratchHome combines both so HOME points into a folder of the
 * test's own. The file helpers wrap streams and std::filesystem for writing, reading and listing.
 */
#include "support/scratch_env.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kestrova::test {

namespace fs = std::filesystem;

EnvOverride::~EnvOverride() {
  // Latest first, so a variable set twice gets its first earlier value back.
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->value)
      ::setenv(it->name.c_str(), it->value->c_str(), 1);
    else
      ::unsetenv(it->name.c_str());
  }
}

void EnvOverride::set(const char* name, const std::string& value) {
  const char* old = std::getenv(name);
  // The old value is copied into a string before setenv, because the pointer getenv returned may
  // not stay valid once the environment changes.
  saved_.push_back({name, old != nullptr ? std::optional<std::string>(old) : std::nullopt});
  ::setenv(name, value.c_str(), 1);
}

ScratchFolder::ScratchFolder(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the six X characters in the buffer in place and creates the folder with mode
  // 0700.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  // canonical resolves any symbolic links in the temporary folder's path, so path() has none.
  path_ = fs::canonical(pattern);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ec;
  // Owner read, write and search are restored on the root and every folder below it first, since
  // removing an entry needs write and search permission on its folder; links to folders are
  // skipped so chmod never reaches through them.
  if (fs::is_directory(path_, ec)) ::chmod(path_.c_str(), 0700);
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0700);
  }
  // The error_code forms keep the destructor from throwing; a failure leaves the folder behind.
  fs::remove_all(path_, ec);
}

ScratchHome::ScratchHome(const std::string& prefix) : folder_(prefix) {
  fs::create_directories(home());
  env_.set("HOME", home().string());
}

std::string write_file(const fs::path& path, const std::string& bytes) {
  // A bare file name has no parent, and no folder is created for it.
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path.string();
}

std::optional<std::string> read_regular_file(const fs::path& path) {
  // A missing path, a folder or any other non-regular file gives nullopt; a link to a regular file
  // is read through.
  if (!fs::is_regular_file(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> sorted_names(const fs::path& folder) {
  std::vector<std::string> names;
  // With an error_code, a missing folder leaves the iterator at its end, so the list is empty
  // instead of an exception being thrown.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace kestrova::test
